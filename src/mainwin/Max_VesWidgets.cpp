// The main window's widgets: its menus, the panels of its client area and the load chart editor
// on them. What the window does with them lives in Max_Ves.cpp.
#include <QAction>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "archive/forms/Archive_.h"
#include "charts/forms/LoadChartEditor.h"
#include "charts/forms/LoadChartPlot.h"
#include "mainwin/Max_Ves.h"
#include "record/forms/ProtocolPreview.h"
#include "session/StateGrid.h"

namespace erm {

namespace {

QFont FixedPitchFont() {
  QFont f(QStringLiteral("Courier New"));
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  if (!QFontInfo(f).fixedPitch()) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  return f;
}

// Rows of a grid that stand for the fixed heading rows of the original grids: not selectable, not
// editable, drawn like buttons.
void MakeHeadingRow(QTableWidget* grid, int row) {
  const QBrush face = grid->palette().button();
  for (int c = 0; c < grid->columnCount(); ++c) {
    QTableWidgetItem* it = grid->item(row, c);
    it->setFlags(Qt::ItemIsEnabled);
    it->setBackground(face);
  }
}

void FillItems(QTableWidget* grid, Qt::ItemFlags flags) {
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c) {
      auto* it = new QTableWidgetItem;
      it->setFlags(flags);
      grid->setItem(r, c, it);
    }
}
// Menu bar items with half the usual margin around their captions.
class CompactMenuBarStyle : public QProxyStyle {
 public:
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuBarItem) s.rwidth() -= 6;
    return s;
  }
};

}  // namespace

// ---- TCranePicture ------------------------------------------------------------------------------------

TCranePicture::TCranePicture(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TCranePicture::SetPicture(const QImage& image) {
  picture_ = image;
  update();
}

void TCranePicture::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSize size = picture_.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  p.drawImage(target, picture_);
}
// ---- TMaxVes_Form: menus and client area ---------------------------------------------------------

QMenu* TMaxVes_Form::AddMenu(const char* name, const QString& caption) {
  QMenu* m = menuBar()->addMenu(caption);
  m->setObjectName(name);
  m->menuAction()->setObjectName(name);
  return m;
}

QAction* TMaxVes_Form::AddItem(QMenu* menu, const char* name, const QString& caption,
                               void (TMaxVes_Form::*handler)(), const QKeySequence& shortcut) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  if (handler) {
    connect(a, &QAction::triggered, this, [this, menu, a, handler] {
      if (!Reachable(a)) return;
      // what the command writes (the restore, the connection's repairs, the logger's initialisation)
      // is journalled as this menu command, by click or shortcut alike
      const TSession::WriteOrigin origin(session_, MainWindowOrigin(menu->title() + QStringLiteral(" → ") + a->text()));
      (this->*handler)();
    });
  }
  return a;
}

// A shortcut must not reach an entry whose menu is disabled (the file commands before a connection).
// "Выход" is the exception: its menu is disabled while connected, and Ctrl+Q must still close the
// program as "ЗАКРЫТЬ" does.
bool TMaxVes_Form::Reachable(QAction* action) const {
  if (!action->isEnabled()) return false;
  if (action == N20) return true;
  if (auto* menu = qobject_cast<QMenu*>(action->parent()))
    return menu->menuAction()->isEnabled() && menu->menuAction()->isVisible();
  return true;
}

void TMaxVes_Form::BuildMenus() {
  using H = TMaxVes_Form;
  // The captions carry their own spaces; a slightly smaller font and narrower item margins let all six
  // menus fit into the fixed window width, also with a long port name in the first one.
  QFont menuFont = menuBar()->font();
  menuFont.setPointSizeF(menuFont.pointSizeF() * 0.9);
  menuBar()->setFont(menuFont);
  auto* menuStyle = new CompactMenuBarStyle;
  menuStyle->setParent(this);
  menuBar()->setStyle(menuStyle);
  N1 = AddMenu("N1", kConnectMenuCaption);
  N2 = AddItem(N1, "N2", QStringLiteral("Прибором"), &H::N2Click, QKeySequence(Qt::CTRL | Qt::Key_P));
  N12 = AddItem(N1, "N12", QStringLiteral("Имитатором прибора"), &H::N12Click);
  N12->setEnabled(false);
  N12->setVisible(false);
  N28 = N1->addSeparator();
  N28->setObjectName("N28");
  N20 = AddItem(N1, "N20", QStringLiteral("Выход"), &H::N20Click, QKeySequence(Qt::CTRL | Qt::Key_Q));
  // A disabled menu takes its entries' shortcuts with it, and "Соединить с" is disabled while
  // connected; the window itself carries "Выход" too, so Ctrl+Q always closes the program.
  addAction(N20);

  N3 = AddMenu("N3", QStringLiteral("     Файл      "));
  N4 = AddItem(N3, "N4", QStringLiteral("Сохранить юстировку прибора в файле"), &H::N4Click,
               QKeySequence(Qt::CTRL | Qt::Key_S));
  N5 = AddItem(N3, "N5", QStringLiteral("Загрузить юстировку из файла в прибор"), &H::N5Click,
               QKeySequence(Qt::CTRL | Qt::Key_L));
  NProtocolPrint = AddItem(N3, "NProtocolPrint", kProtocolPrintCaption, &H::NProtocolPrintClick);
  NExportText = AddItem(N3, "NExportText", QStringLiteral("Экспорт юстировки в текст…"), &H::NExportTextClick);
  NImportText = AddItem(N3, "NImportText", QStringLiteral("Импорт юстировки из текста…"), &H::NImportTextClick);
  N3->menuAction()->setEnabled(false);

  N18 = AddMenu("N18", QStringLiteral(" Конфигурация "));
  N19 = AddItem(N18, "N19", QStringLiteral("крана"), &H::N19Click, QKeySequence(Qt::CTRL | Qt::Key_K));
  N9 = AddItem(N18, "N9", QStringLiteral("датчиков"), &H::N9Click);
  N29 = AddItem(N18, "N29", QStringLiteral("индикации"), &H::N29Click);
  N18->menuAction()->setEnabled(false);

  N6 = AddMenu("N6", QStringLiteral("  Юстировать "));
  N7 = AddItem(N6, "N7", QStringLiteral("длину стрелы"), &H::N7Click);
  N8 = AddItem(N6, "N8", QStringLiteral("вылет и вес груза"), &H::N8Click);
  N13 = AddItem(N6, "N13", QStringLiteral("азимут"), &H::N13Click);
  N25 = AddItem(N6, "N25", QStringLiteral("крен платформы"), &H::N25Click);
  N26 = AddItem(N6, "N26", QStringLiteral("защиту от ЛЭП"), &H::N26Click);
  N21 = AddItem(N6, "N21", QStringLiteral("силу ветра"), &H::N21Click);
  N6->menuAction()->setEnabled(false);

  N14 = AddMenu("N14", QStringLiteral("  Регистратор параметров "));
  N15 = AddItem(N14, "N15", QStringLiteral("Идентификационная информация"), &H::N15Click);
  N16 = AddItem(N14, "N16", QStringLiteral("Инициализировать регистратор"), &H::N16Click,
                QKeySequence(Qt::CTRL | Qt::Key_Delete));
  N17 = AddItem(N14, "N17", QStringLiteral("Проверить регистрацию"), &H::N17Click);
  N27 = AddItem(N14, "N27", QStringLiteral("Сохранить данные регистратора в файле"), &H::N27Click);
  N30 = AddItem(N14, "N30", QStringLiteral("Загрузить данные регистратора из файла"), &H::N30Click);
  N30->setVisible(false);
  N14->menuAction()->setEnabled(false);

  N10 = AddMenu("N10", QStringLiteral("  Сервис"));
  N11 = AddItem(N10, "N11", QStringLiteral("Имитатор крана"), &H::N11Click);
  N11->setEnabled(false);
  // the archive is read with and without an instrument
  NArchive = AddItem(N10, "NArchive", kArchiveMenuCaption, &H::NArchiveClick);
  NArchiveSnapshot = AddItem(N10, "NArchiveSnapshot", QStringLiteral("Снимок юстировки в архив"), &H::NArchiveSnapshotClick);
  NArchiveSnapshot->setEnabled(false);
  NArchiveSettings = AddItem(N10, "NArchiveSettings", QStringLiteral("Настройки архива…"), &H::NArchiveSettingsClick);
  N22 = AddItem(N10, "N22", QStringLiteral("Юст. точки в метрах"), nullptr);
  N22->setCheckable(true);  // toggles itself; nothing else happens
  N22->setEnabled(false);
  N22->setVisible(false);
  N23 = AddItem(N10, "N23", QStringLiteral("О программе"), &H::N23Click);
  N24 = AddItem(N10, "N24", QStringLiteral("Помощь"), &H::N24Click);
}

void TMaxVes_Form::BuildClientArea() {
  auto* central = new QWidget(this);
  central->setObjectName("ClientArea");
  setCentralWidget(central);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* work = new QWidget(central);
  auto* workLayout = new QVBoxLayout(work);
  workLayout->setContentsMargins(4, 4, 4, 4);
  workLayout->setSpacing(4);
  outer->addWidget(work, 1);

  workLayout->addWidget(BuildUpperPanel(work), 5);
  workLayout->addWidget(BuildEditorPanel(work), 4);
  Image1 = new TCranePicture(work);
  Image1->setObjectName("Image1");
  workLayout->addWidget(Image1, 1);
  Panel2->hide();
  Panel1->hide();

  outer->addWidget(BuildBottomBar(central), 0);
  BuildStatusLabels(central);
}

// Upper panel: the crane name above, the chart area and the crane state beside each other below.
QWidget* TMaxVes_Form::BuildUpperPanel(QWidget* work) {
  Panel2 = new QWidget(work);
  Panel2->setObjectName("Panel2");
  auto* upper = new QVBoxLayout(Panel2);
  upper->setContentsMargins(0, 0, 0, 0);
  upper->setSpacing(4);
  auto* nameRow = new QHBoxLayout;
  Label2 = new QLabel(QStringLiteral("Наименование крана "), Panel2);
  Label2->setObjectName("Label2");
  Edit1 = new QLineEdit(Panel2);
  Edit1->setObjectName("Edit1");
  Edit1->setMaxLength(32);
  Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: yellow; color: black; }"));
  Edit1->setMinimumWidth(Edit1->fontMetrics().horizontalAdvance(QString(34, QChar('W'))) / 2 + 60);
  nameRow->addWidget(Label2);
  nameRow->addWidget(Edit1, 1);
  upper->addLayout(nameRow);

  auto* plotRow = new QHBoxLayout;
  plotRow->setSpacing(4);
  ChartArea = new QFrame(Panel2);
  ChartArea->setObjectName("ChartArea");
  ChartArea->setFrameShape(QFrame::StyledPanel);
  ChartArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* chartLayout = new QVBoxLayout(ChartArea);
  chartLayout->setContentsMargins(6, 6, 6, 4);  // the plot fills it
  plotRow->addWidget(ChartArea, 1);
  plotRow->addWidget(BuildStateGroup(Panel2), 0);
  upper->addLayout(plotRow, 1);
  return Panel2;
}

// The crane state: a fixed-width grid of names, values and units that the live poll fills.
QWidget* TMaxVes_Form::BuildStateGroup(QWidget* parent) {
  GroupBox1 = new QGroupBox(QStringLiteral("Состояние крана"), parent);
  GroupBox1->setObjectName("GroupBox1");
  auto* stateLayout = new QVBoxLayout(GroupBox1);
  stateLayout->setContentsMargins(4, 4, 4, 4);
  StringGrid2 = new QTableWidget(kStateGridRows, kStateGridColumns, GroupBox1);
  StringGrid2->setObjectName("StringGrid2");
  StringGrid2->setFont(FixedPitchFont());
  StringGrid2->horizontalHeader()->hide();
  StringGrid2->verticalHeader()->hide();
  StringGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid2->setTabKeyNavigation(false);  // a display: Tab goes on to the next control
  StringGrid2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  StringGrid2->setWordWrap(false);
  {
    const QFontMetrics fm(StringGrid2->font());
    const int ch = fm.horizontalAdvance(QChar('0'));
    StringGrid2->verticalHeader()->setMinimumSectionSize(fm.height() + 2);
    StringGrid2->verticalHeader()->setDefaultSectionSize(fm.height() + 2);
    // the widest texts: "телескопирование" (16), " ----- " and "  STOP" (8), "  9.75 м" (8)
    StringGrid2->setColumnWidth(0, ch * 17 + 8);
    StringGrid2->setColumnWidth(1, ch * 8 + 8);
    StringGrid2->setColumnWidth(2, ch * 9 + 8);
    const int w = ch * 34 + 24 + 2 * StringGrid2->frameWidth() +
                  StringGrid2->verticalScrollBar()->sizeHint().width();
    StringGrid2->setFixedWidth(w);
  }
  FillItems(StringGrid2, Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  MakeHeadingRow(StringGrid2, 0);
  StringGrid2->installEventFilter(this);
  stateLayout->addWidget(StringGrid2);
  return GroupBox1;
}

// Middle panel: the load chart editor's grid and its four buttons (the editor sets the columns).
QWidget* TMaxVes_Form::BuildEditorPanel(QWidget* work) {
  Panel1 = new QWidget(work);
  Panel1->setObjectName("Panel1");
  auto* middle = new QVBoxLayout(Panel1);
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(4);
  StringGrid1 = new QTableWidget(26, 12, Panel1);
  StringGrid1->setObjectName("StringGrid1");
  QFont editorFont = FixedPitchFont();
  editorFont.setBold(true);
  StringGrid1->setFont(editorFont);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  // the column widths are the editor's
  const int editorRow = QFontMetrics(editorFont).height() + 3;
  StringGrid1->verticalHeader()->setMinimumSectionSize(editorRow);
  StringGrid1->verticalHeader()->setDefaultSectionSize(editorRow);
  FillItems(StringGrid1, Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  MakeHeadingRow(StringGrid1, 0);
  MakeHeadingRow(StringGrid1, 1);
  middle->addWidget(StringGrid1, 1);
  Panel4 = new QWidget(Panel1);
  Panel4->setObjectName("Panel4");
  auto* buttons = new QHBoxLayout(Panel4);
  buttons->setContentsMargins(0, 0, 0, 0);
  const QString captions[4] = {QStringLiteral("ОЧИСТИТЬ"), QStringLiteral("ЗАГРУЗИТЬ"),
                               QStringLiteral("ПРОВЕРИТЬ"), QStringLiteral("ПРИМЕНИТЬ")};
  QPushButton** targets[4] = {&Button1, &Button2, &Button3, &Button4};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QPushButton(captions[i], Panel4);
    b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
    buttons->addWidget(b, 1);
    *targets[i] = b;
  }
  middle->addWidget(Panel4);
  return Panel1;
}

// Bottom bar: the progress bar of the long transfers and ЗАКРЫТЬ.
QWidget* TMaxVes_Form::BuildBottomBar(QWidget* central) {
  Panel3 = new QFrame(central);
  Panel3->setObjectName("Panel3");
  static_cast<QFrame*>(Panel3)->setFrameShape(QFrame::StyledPanel);
  auto* bottom = new QHBoxLayout(Panel3);
  bottom->setContentsMargins(6, 4, 6, 4);
  DoneLabel = new QLabel(Panel3);
  DoneLabel->setObjectName("DoneLabel");
  DoneLabel->setStyleSheet(QStringLiteral("QLabel { color: #006000; }"));
  DoneLabel->hide();
  bottom->addWidget(DoneLabel);
  DoneTimer = new QTimer(this);
  DoneTimer->setObjectName("DoneTimer");
  DoneTimer->setSingleShot(true);
  DoneTimer->setInterval(kDoneShownMs);
  connect(DoneTimer, &QTimer::timeout, DoneLabel, &QLabel::hide);
  // shown only when the archive has something to say, so the bar looks as before while it works;
  // a long line is cut to the room there is, the whole of it in the tooltip
  ArchiveLabel = new QLabel(Panel3);
  ArchiveLabel->setObjectName("ArchiveLabel");
  ArchiveLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  ArchiveLabel->hide();
  bottom->addWidget(ArchiveLabel, 2);
  ProgressBar1 = new QProgressBar(Panel3);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  bottom->addWidget(ProgressBar1, 1);
  RemainingLabel = new QLabel(Panel3);
  RemainingLabel->setObjectName("RemainingLabel");
  RemainingLabel->hide();
  bottom->addWidget(RemainingLabel);
  SpeedButton1 = new QPushButton(QStringLiteral("ЗАКРЫТЬ"), Panel3);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setMinimumWidth(110);
  connect(SpeedButton1, &QPushButton::clicked, this, &TMaxVes_Form::SpeedButton1Click);
  bottom->addWidget(SpeedButton1);
  return Panel3;
}

// The large red status message over everything, and its detail line.
void TMaxVes_Form::BuildStatusLabels(QWidget* central) {
  Label1 = new QLabel(QStringLiteral("Ошибка обращения к данным прибора!"), central);
  Label1->setObjectName("Label1");
  QFont statusFont = Label1->font();
  statusFont.setPointSize(18);
  statusFont.setBold(true);
  Label1->setFont(statusFont);
  Label1->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->hide();
  StatusDetail = new QLabel(central);
  StatusDetail->setObjectName("StatusDetail");
  QFont detailFont = StatusDetail->font();
  detailFont.setPointSize(10);
  StatusDetail->setFont(detailFont);
  StatusDetail->setStyleSheet(QStringLiteral("QLabel { color: #a00000; }"));
  StatusDetail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  StatusDetail->setWordWrap(true);
  StatusDetail->hide();
}

// The plot in the chart area and the editor on the grid, the crane name and the four buttons.
void TMaxVes_Form::BuildChartEditor() {
  chartPlot_ = new LoadChartPlot(session_, ChartArea, this);
  Label4 = chartPlot_->Label4;
  chartEditor_ = new LoadChartEditor(session_, prompts_, *chartPlot_,
                                     {StringGrid1, Edit1, Button1, Button2, Button3, Button4}, this);
  connect(chartEditor_, &LoadChartEditor::ReloadRequested, this, &TMaxVes_Form::ReadDeviceImage);
  // Tab in reading order: the crane name, the crane state, the load charts, their four buttons, ЗАКРЫТЬ.
  QWidget* order[] = {Edit1, StringGrid2, StringGrid1, Button1, Button2, Button3, Button4, SpeedButton1};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

}  // namespace erm
