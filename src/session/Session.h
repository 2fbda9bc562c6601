#pragma once
// The program's one session with the instrument: the device image, the connection state, the live
// poll and the load chart editor's flags. The windows get the session in their constructor and learn
// what happens through its signals; none of them reads another window's widgets. ermctl runs the
// same session without windows. Qt Core only.
//
// A lost link is told in one place. Whichever window or core function made the transfer that failed
// (the link sets LinkLost after its last attempt and tells the session), the session emits
// LinkWasLost once per connection, after closing the link and stopping the poll:
//   - while a PollPause is held, when the last pause ends. A command therefore holds its pause over
//     its transfers and over its own message ("Save Error !!!"), so the engineer reads what failed
//     first and then sees the window lose the connection;
//   - with no pause held (a dialog's write, the clock), queued to the event loop and told once the
//     event loop the transfer ran in is back in charge: the command that made the transfer has
//     returned, and a message box it opened (which runs an event loop of its own) is closed; a
//     pause taken meanwhile defers it to that pause's end;
//   - a poll tick that fails tells it at once: the tick is its own command and says nothing itself.
// Nobody needs to ask LinkLost() after a call to find out whether to show the lost link.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "link/DeviceImage.h"
#include "link/Progress.h"
#include "session/Connection.h"

namespace erm {

inline constexpr int kPollIntervalMs = 240;

class TSession : public QObject {
  Q_OBJECT
 public:
  explicit TSession(QObject* parent = nullptr);
  ~TSession() override;

  TDeviceImage& Image() { return image_; }
  const TDeviceImage& Image() const { return image_; }
  const TLiveBlock& Live() const { return image_.Live; }

  // The main window's progress bar, where the transfers that the system shows on it report.
  IProgress* MainProgress() const { return progress_; }
  void SetMainProgress(IProgress* progress) { progress_ = progress; }

  // ---- connection ---------------------------------------------------------------------------------
  // USB restart, port search and signature check (OpenInstrumentLink) into the image.
  ConnectResult Open(const ConnectOptions& options);
  // The configuration blocks into the image (ReadImageBlocks) with the main progress bar, the poll
  // paused. Emits ImageRead when the link stayed up; when it did not, LinkWasLost follows by the rule
  // above (before ReadImage returns unless the caller holds a pause of its own).
  ImageReadReport ReadImage(ImageRepairs repairs);
  // The link is open and no access has failed twice since the connection.
  bool IsConnected() const;
  // Closes the link as a lost link does, without the signal (closing the program); a loss not yet
  // told is dropped.
  void Close();

  // ---- the live poll ------------------------------------------------------------------------------
  // The poll timer (object name "Timer2", 240 ms). StartPoll also runs while a pause is held: the
  // poll then starts when the last pause ends.
  void StartPoll();
  void StopPoll();
  bool PollRunning() const;
  // One tick: reads TLiveBlock into the image; emits LivePolled or, when the link is gone, tells the
  // loss (LinkWasLost, at once unless a pause is held). False when the link is gone.
  bool PollOnce();
  int PollTicks() const { return pollTicks_; }
  QTimer* PollTimer() const { return timer_; }

  // Stops the poll for its lifetime and restarts it at the end when it ran before and the link is
  // still up. The one way a transfer keeps the poll out of its way; pauses nest. The end of the last
  // pause tells a loss that happened under it (LinkWasLost).
  class PollPause {
   public:
    explicit PollPause(TSession& session);
    ~PollPause();
    PollPause(const PollPause&) = delete;
    PollPause& operator=(const PollPause&) = delete;

   private:
    TSession& session_;
  };

  // ---- what makes the writes -------------------------------------------------------------------------
  // The archive's journal says of every write what made it: the button or key the engineer pressed
  // and its window ("ПРИМЕНИТЬ (грузовые характеристики)"), an ermctl command ("ermctl restore").
  // A handler that writes holds a WriteOrigin over its transfers; an inner one (a command run by
  // another) names the writes within it and gives the outer one back when it ends. A handler that
  // also runs within others (a value edit that a capture button fills in) names its writes only
  // when nothing outer did: UnlessNamed.
  enum class OriginNesting { Inner, UnlessNamed };
  class WriteOrigin {
   public:
    WriteOrigin(TSession& session, const QString& origin, OriginNesting nesting = OriginNesting::Inner);
    ~WriteOrigin();
    WriteOrigin(const WriteOrigin&) = delete;
    WriteOrigin& operator=(const WriteOrigin&) = delete;

   private:
    TSession& session_;
    QString outer_;
  };
  // Names the writes that no WriteOrigin covers, so that no line is without one; the window program
  // gives the title of the window whose handler runs. Empty: none.
  void SetOriginFallback(std::function<QString()> fallback) { originFallback_ = std::move(fallback); }
  // The origin of a write made now: the innermost WriteOrigin's, else the fallback's.
  QString CurrentWriteOrigin() const;

  // ---- the load chart editor -----------------------------------------------------------------------
  bool Modified = false;
  bool CheckPassed = false;
  bool NameChanged = false;
  // The record of the editor's current row as parsed now (row: the grid row), told on every move of
  // the current cell, also within a row. The outreach dialog follows the row (it compares `row`), the
  // telescoping length dialog the record's mode.
  void SetCurrentRecord(const TModeRecord& record, int row);
  const TModeRecord& CurrentRecord() const { return currentRecord_; }
  int CurrentRow() const { return currentRow_; }

  // ---- the main window's status line ---------------------------------------------------------------
  // Windows ask for the large red status text through this (empty: hide it).
  void ShowStatus(const QString& text) { emit StatusRequested(text); }
  // A command that finished tells it in the main window's bottom line for a few seconds, so that a
  // save, a check or a write does not end with a beep alone ("Таблица записана в прибор").
  void TellDone(const QString& text) { emit DoneTold(text); }

 signals:
  void Connected(const QString& portName);
  void ImageRead();
  void LivePolled(const TLiveBlock& live);
  // The connection is over: the link is closed and the poll stopped. Once per connection.
  void LinkWasLost();
  void CurrentRecordChanged(const TModeRecord& record, int row);
  // The engineer typed into the editor's grid (the outreach dialog closes).
  void EditorTyping();
  // "ПРИМЕНИТЬ" wrote the load chart table; lastModeNo is the mode of its last record, 0xFF when it
  // holds none (the telescoping length dialog shows it).
  void ModeTableWritten(uint8_t lastModeNo);
  void StatusRequested(const QString& text);
  void DoneTold(const QString& text);

 private:
  void ResumePoll();
  void TransferFailed();  // the link's handler: a loss to tell
  void TellLoss();        // emits LinkWasLost for a loss to tell once no pause is held
  void TellQueuedLoss();  // TellLoss from the event loop, after any message box opened since
  void ReleaseLink();     // stops listening to the link

  TDeviceImage image_;
  IProgress* progress_ = nullptr;
  QTimer* timer_ = nullptr;
  int pollTicks_ = 0;
  int pauses_ = 0;
  bool pollWanted_ = false;  // the poll runs or runs again when the last pause ends
  bool connected_ = false;   // Open connected and no loss was told since
  bool lossPending_ = false; // a transfer failed; LinkWasLost not emitted yet
  int lossLoopLevel_ = 0;    // the event loop level the failed transfer ran in
  TModeRecord currentRecord_;
  int currentRow_ = -1;
  QString origin_;
  std::function<QString()> originFallback_;
};

}  // namespace erm
