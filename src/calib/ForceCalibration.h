#pragma once
// The force sensor sensitivity from one lift of a test load ("Калибровать кривую" and "Калибровать
// точку" of the adjustment dialog). The instrument's present force reading is compared with the
// unloaded reading its calibration expects at the same boom angle; the relative rise per tonne k then
// gives each calibrated point the sensitivity (its unloaded reading) · k. Everything is planned and
// checked before a single value is written; TForceCalibration then runs the plan on the instrument
// and the dialog only shows what it does.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "link/DeviceImage.h"
#include "link/Fields.h"

class QTimer;

namespace erm {

enum class ForceCalibrationMode { Curve, Point };

// The range of a point's sensitivity, V/t: what GruzSensibility accepts and what a calibration may
// write.
inline constexpr float kSensitivityMin = -1e-7f;
inline constexpr float kSensitivityMax = 4.0f;
// The decimals the dialog shows of the two fields a calibrated point gets (GruzSensibility,
// Vyletsensibility). A value that shows as the one stored is not written again.
inline constexpr int kSensitivityDecimals = 5;
inline constexpr int kDeflectionDecimals = 3;

inline constexpr int kCalibrationSettleMs = 200;  // after the question, before the live values are taken
inline constexpr int kCalibrationPointMs = 100;   // after each calibrated point

inline const QString kForceCalibrationCaption = QStringLiteral("Юстировка веса");
inline const QString kForceCalibrationQuestion =
    QStringLiteral("Вы уверены в правильном положении стрелы и нагружении крана?");
inline const QString kForceCalibrationNoZero =
    QStringLiteral("Нет показания датчика усилия без груза при этом положении стрелы. "
                   "Калибровка не выполнена.");
// %1: the sensitivity, %2: its point (1..4)
inline const QString kForceCalibrationOutOfRange =
    QStringLiteral("Чувствительность датчика усилия %1 V/Т в точке %2 вне пределов 0 - 4 V/Т. "
                   "Проверьте мерный груз и показания датчиков. Калибровка не выполнена.");

struct TForceFactor {
  enum class Status {
    Ok,
    NoRecord,  // the live record or adjustment indices name no record: nothing happens
    NoZero,    // no positive unloaded reading at this boom angle
    NotFinite, // k is no number
  };
  Status status = Status::NoRecord;
  float z = 0;  // unloaded reading expected at the present boom angle (offset taken off when current layout)
  float F = 0;  // present reduced force reading (likewise)
  float k = 0;  // relative rise of the reading per tonne
};

// From the live block of the image (outreach sensor, reduced force, boom length, record and
// adjustment indices, crane flags), its mode and adjustment tables, ForceSensorOffset and the data
// version, for a test load of testLoad tonnes.
TForceFactor ComputeForceFactor(const TDeviceImage& image, float testLoad);

struct TForceCalibrationStep {
  int tab = 0;            // point tab 0..3; its point takes the values (FieldPoint)
  float sensitivity = 0;  // ForceSensitivity of the tab's point; its Deflection gets 0
};

struct TForceCalibrationPlan {
  bool ok = false;
  bool silent = false;  // refused without a message (no record to work on)
  QString message;      // why it was refused
  TForceFactor factor;
  std::vector<TForceCalibrationStep> steps;  // tabs in the order they are calibrated
};

// The calibration of adjustment record adjustIndex (the dialog's record): point mode calibrates the
// selected tab, curve mode the tabs 0..3. Refused, with nothing to write, when a factor cannot be
// formed or any sensitivity is no number or lies outside kSensitivityMin .. kSensitivityMax.
TForceCalibrationPlan PlanForceCalibration(const TDeviceImage& image, int adjustIndex, float testLoad,
                                           ForceCalibrationMode mode, int selectedTab);

// Whether two values of a field show alike at `decimals` (halves away from zero, no sign on a value
// that rounds to zero), as the dialog's edits show them.
bool ShowsAlike(float a, float b, int decimals);

// How a run ended.
enum class ForceCalibrationEnd {
  Done,     // every planned point written
  Refused,  // the plan refused (with its message, or none when there was no record to work on)
  Stopped,  // Stop(): the dialog closed or turned to another record, or the session lost the link
  LinkLost, // a write failed: the link is gone and the session tells it (LinkWasLost)
};

// One run of the force calibration on the session's device image, after the engineer confirmed the
// question: wait kCalibrationSettleMs for the live poll to bring the loaded crane's readings, plan,
// then for each planned tab in turn show it, write the Deflection 0 and the sensitivity of its point
// (each only when it shows differently from the value stored) and wait kCalibrationPointMs. Curve
// mode shows tab 0 again at the end. The waits run on timers, so the poll and the windows go on.
class TForceCalibration : public QObject {
  Q_OBJECT
 public:
  explicit TForceCalibration(TDeviceImage& image, QObject* parent = nullptr);
  ~TForceCalibration() override;

  // Starts a run for adjustment record adjustIndex with the test load and the selected point tab the
  // engineer confirmed; false (nothing started) while a run is on.
  bool Start(int adjustIndex, float testLoad, ForceCalibrationMode mode, int selectedTab);
  // Ends the run at once (Finished with Stopped); a write already taken is still sent. No run: nothing.
  void Stop();
  bool Running() const { return running_; }
  // The run's writes are sent on timer ticks, after the click that started it has returned: each is
  // sent through scope, where the window names what made it for the archive. None: sent as they are.
  using SendScope = std::function<bool(const std::function<bool()>& send)>;
  void SetSendScope(SendScope scope) { sendScope_ = std::move(scope); }
  int AdjustIndex() const { return adjustIndex_; }
  // The plan of the run, once the settling wait is over.
  const TForceCalibrationPlan& Plan() const { return plan_; }

 signals:
  // The run is about to calibrate tab (0..3), or ends on tab 0 in curve mode: show it as a tab
  // change does. The writes follow once the pending events were processed.
  void PointShown(int tab);
  // field of the shown tab's point was stored into the image; its 4 bytes go when the handlers
  // return, so the dialog's curves show the new value first.
  void FieldStored(const TFieldDesc& field);
  // The run is over; message: why the plan refused it (empty: nothing to say).
  void Finished(ForceCalibrationEnd end, const QString& message);

 private:
  enum class Next { Plan, Point, Write };
  void After(int ms, Next next);
  void Step();
  void MakePlan();
  void ShowPoint();
  void WritePoint();
  // Stores and sends one field of the shown tab's point unless it shows alike; false when the run
  // ended meanwhile (stopped by a handler or the write failed).
  bool WriteField(const TForceCalibrationStep& step, const TFieldDesc& field, float value, int decimals);
  void End(ForceCalibrationEnd end, const QString& message = {});

  TDeviceImage& image_;
  SendScope sendScope_;
  QTimer* timer_ = nullptr;
  Next next_ = Next::Plan;
  bool running_ = false;
  int adjustIndex_ = -1;
  float testLoad_ = 0;
  ForceCalibrationMode mode_ = ForceCalibrationMode::Curve;
  int selectedTab_ = 0;
  TForceCalibrationPlan plan_;
  size_t stepIndex_ = 0;
};

}  // namespace erm
