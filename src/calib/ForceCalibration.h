#pragma once
// The force sensor sensitivity from one lift of a test load ("Калибровать кривую" and "Калибровать
// точку" of the adjustment dialog). The instrument's present force reading is compared with the
// unloaded reading its calibration expects at the same boom angle; the relative rise per tonne k then
// gives each calibrated point the sensitivity (its unloaded reading) · k. Everything is planned and
// checked here before the dialog writes a single value through its controls.
#include <QString>
#include <vector>

#include "link/DeviceImage.h"

namespace erm {

enum class ForceCalibrationMode { Curve, Point };

// The range of GruzSensibility, the control the sensitivities are written through.
inline constexpr float kSensitivityMin = -1e-7f;
inline constexpr float kSensitivityMax = 4.0f;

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
  int tab = 0;            // point tab 0..3 whose controls carry the values
  float sensitivity = 0;  // written through GruzSensibility; Vyletsensibility gets 0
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
// formed or any sensitivity is no number or lies outside the control's range.
TForceCalibrationPlan PlanForceCalibration(const TDeviceImage& image, int adjustIndex, float testLoad,
                                           ForceCalibrationMode mode, int selectedTab);

}  // namespace erm
