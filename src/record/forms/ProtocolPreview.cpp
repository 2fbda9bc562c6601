/*
 * Gathers a protocol and shows it in Qt's print preview. The instrument is read while polling is
 * paused, the protocol is built from what was read, and the document preview paints it whenever
 * the dialog asks. Both ways in end in the same dialog.
 */
#include "record/forms/ProtocolPreview.h"

#include <QDateTime>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <memory>

#include "record/AdjustmentProtocol.h"
#include "record/print/ProtocolPainter.h"
#include "session/Connection.h"
#include "session/Session.h"
#include "ui/Prompts.h"

namespace erm {

QPrintPreviewDialog* OpenProtocolPrintPreview(TSession& session, IPrompts& prompts, IProgress* progress,
                                              const QString& engineer, QWidget* parent) {
  TAdjustmentArea area;
  TAreaSource source;
  {
    // the pause holds over the message, so the main window shows a lost link after it
    TSession::PollPause pause(session);
    switch (ReadProtocolFromInstrument(area, source, progress)) {
      case ProtocolReadStatus::Ok: break;
      case ProtocolReadStatus::LinkLost:
        prompts.Message(AppCaption(), kStatusLinkLost, PromptIcon::Error);
        return nullptr;
      case ProtocolReadStatus::VersionMismatch:
        prompts.Message(AppCaption(), kStatusVersionMismatch, PromptIcon::Error);
        return nullptr;
    }
  }
  // Only a complete read gets here, as the other statuses have returned nullptr. The time is taken
  // after the read.
  TProtocolDocument doc = AdjustmentProtocolOf(area, source, QDateTime::currentDateTime());
  doc.engineer = engineer;
  return OpenProtocolDocumentPreview(doc, parent);
}

QPrintPreviewDialog* OpenProtocolDocumentPreview(const TProtocolDocument& doc, QWidget* parent) {
  // the printer lives as long as the dialog's connection that paints on it
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(doc.title + " - " + doc.craneName);
  SetProtocolPageLayout(*printer);
  auto* dialog = new QPrintPreviewDialog(printer.get(), parent);
  dialog->setObjectName(QStringLiteral("ProtocolPreview"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Протокол юстировки: %1").arg(doc.craneName));
  // Captures doc by value: open() returns at once, so painting can happen after the caller's
  // document is gone, and again whenever the preview needs repainting.
  QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                   [doc, printer](QPrinter* p) { PaintProtocol(doc, *p); });
  dialog->resize(900, 1000);
  dialog->open();
  return dialog;
}

}  // namespace erm
