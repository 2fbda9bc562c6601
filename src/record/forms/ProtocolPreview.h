#pragma once
// "Печать протокола юстировки…" of the main window's "Файл" menu: the connected instrument's area and
// clock are read (the live poll paused), and Qt's print preview shows the adjustment protocol, from
// which the engineer prints it through Qt's print dialog.
#include <QString>

class QPrintPreviewDialog;
class QWidget;

namespace erm {

class IProgress;
class IPrompts;
class TSession;
struct TProtocolDocument;

inline const QString kProtocolPrintCaption = QStringLiteral("Печать протокола юстировки…");

// Opens the preview window-modal over parent (deleted when it closes) and returns it; nullptr after
// telling the engineer why not (the link lost, an instrument of another layout). engineer: the name on
// the engineer's signature line.
QPrintPreviewDialog* OpenProtocolPrintPreview(TSession& session, IPrompts& prompts, IProgress* progress,
                                              const QString& engineer, QWidget* parent);
// The preview of a protocol made elsewhere (an archive's snapshot), opened the same way.
QPrintPreviewDialog* OpenProtocolDocumentPreview(const TProtocolDocument& doc, QWidget* parent);

}  // namespace erm
