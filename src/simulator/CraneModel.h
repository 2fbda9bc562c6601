#pragma once
// The crane of the simulator window: a side view in screen pixels with a fixed scale, from which the
// sensor voltages come that the instrument receives in simulation mode. No widgets here, so that the
// arithmetic is tested alone; the window TKranSimuljtor_Form draws what this computes and turns the
// mouse into calls of the drag functions.
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "link/DeviceImage.h"

namespace erm {

namespace sim {
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kMetresPerPixel = 0.041176;  // k: 242.85992 pixels are 10 m
inline constexpr double kFixedBoomPx = 242.85992;
inline constexpr double kStartTheta = -kPi / 4;      // 45 degrees of elevation
inline constexpr double kMinTheta = -1.22;           // steepest: 69.9 degrees
inline constexpr double kMaxTheta = -0.15;           // flattest: 8.59 degrees
inline constexpr double kMinBoomPx = 194, kMaxBoomPx = 340;  // telescopic boom, 8.0 to 14.0 m
// Fixed points: the centres of the small circle marks of the window.
inline constexpr QPoint kBoomFoot{39, 343};
inline constexpr QPoint kCylinderAnchor{73, 353};  // luffing cylinder of a telescopic crane
inline constexpr QPoint kStayAnchor{9, 289};       // boom stay of the other crane types
inline constexpr double kCylinderAttachPx = 120, kStayAttachPx = 200;
inline constexpr int kStartRopePx = 50, kMinRopePx = 25, kHookFloorY = 365;
inline constexpr double kStopRopeMetres = 1.3;  // a shorter rope puts the hook at its stop
inline constexpr int kMinLoadHeight = 3, kMaxLoadHeight = 53;  // the load mark; W = (height - 3) / 5
inline constexpr int kStartLoadHeight = 13;                  // 2 t
inline constexpr float kStartAzimuthVolts = 2.5f;
inline constexpr float kLevelTiltVolts = 2.5f;        // both tilt inputs: a level platform
inline constexpr float kUnloadedSensorVolts = 0.8f;   // a pressure sensor's output with no pressure
inline constexpr uint16_t kStartPowerLineValue = 150;
// The track bars: TrackBar1 the azimuth, TrackBar2 the power-line or wind signal.
inline constexpr int kAzimuthTrackMin = 0, kAzimuthTrackMax = 360, kAzimuthTrackTicks = 45,
                     kAzimuthTrackStart = 180;
inline constexpr int kAuxTrackMin = 91, kAuxTrackMax = 200, kAuxTrackTicks = 28, kAuxTrackStart = 91;
// Elevations of the angle buttons "Max °", "45 °", "30 °", "Min °", in degrees.
inline constexpr std::array<double, 4> kPresetElevations{69.9, 45.0, 30.0, 8.5944};
// The sensor laws of the simulated crane: the boom length sensor of a telescopic boom (metres to
// volts) and the boom angle sensor (elevation in radians to volts).
inline double LengthSensorLaw(double metres) { return (metres - 8) * 0.5 + 1.001; }
inline double AngleSensorLaw(double elevation) { return (1.22 - elevation) * 2.81 + 1; }
}  // namespace sim

// The point at angle phi and distance r from p, on the pixel grid.
QPoint Polar(QPoint p, double phi, double r);
// Angle and length of q as seen from p (the inverse of Polar up to the rounding).
struct TPolar {
  double angle = 0;
  double length = 0;
};
TPolar PolarOf(QPoint p, QPoint q);

// What the track bar group of the window is for, from CraneFlags.
enum class AuxSignal { None, PowerLine, Wind };
AuxSignal AuxSignalOf(uint16_t flags);  // the wind sensor wins when both bits are set

// The track bar rules.
float AzimuthVoltsAt(int position);
uint16_t PowerLineValueAt(int position);  // about 150 to 60000
double WindValueAt(int position);         // tenths of a revolution per second, 0 to 200
// The value display beside the track bar: the power-line value as an integer, the wind in rev/s.
QString AuxValueText(AuxSignal signal, int position);
// Caption and tick labels of the track bar group.
QString AuxCaption(AuxSignal signal);
QStringList AuxTickLabels(AuxSignal signal);

// The results of one model computation (run on every redraw). The stored values are single
// precision, as the instrument's inputs are.
struct TCraneValues {
  float BoomLength = 0;      // Lm, m
  float Elevation = 0;       // alpha, rad
  float Force = 0;           // Fc
  float RopeLength = 0;      // Rm, m
  float LengthVolts = 0;     // Vlen
  float AngleVolts = 0;      // Vang
  float PressureVolts = 0;   // Vp
  float Outreach = 0;        // m, from the crane axis
  QPoint Attachment;         // A: where the cylinder or stay holds the boom
  QPoint Hook;               // H
};

class TCraneModel {
 public:
  explicit TCraneModel(bool telescopic = false) { SetTelescopic(telescopic); }

  // The crane type follows TelescopicBoom of the connected instrument; it moves the anchor.
  void SetTelescopic(bool telescopic);
  bool Telescopic() const { return telescopic_; }
  QPoint Anchor() const { return telescopic_ ? sim::kCylinderAnchor : sim::kStayAnchor; }
  double CrossingX() const { return telescopic_ ? 1 : 20; }  // X0: the crane axis in the drawing

  // ---- state ----
  double Theta() const { return theta_; }
  double BoomPx() const { return boomPx_; }
  QPoint Tip() const { return tip_; }
  int RopePx() const { return ropePx_; }
  int LoadHeight() const { return loadHeight_; }
  float Load() const { return load_; }  // W, t
  float AzimuthVolts() const { return azimuthVolts_; }
  uint16_t AuxValue() const { return auxValue_; }
  bool Changed = false;  // a new frame must be sent

  // Showing: 45 degrees and 10 m again, the azimuth at its middle, the aux value at its start.
  void ResetForShowing(uint16_t flags);

  // ---- what the engineer does (each sets Changed) ----
  // The tip dragged to a point: kept right of and above the foot, the length within its limits (or
  // the fixed length), the angle within its limits.
  void DragTipTo(QPoint wanted);
  // An angle button: the elevation in degrees, the length kept.
  void SetElevation(double degrees);
  // The hook moved by dy pixels (down is positive); the rope keeps at least 25 pixels.
  void MoveHook(int dy);
  // The load mark's new height, limited to 3..53; W follows.
  void SetLoadHeight(int height);
  void SetAzimuthVolts(float volts);
  void SetAuxValue(uint16_t value);

  // ---- the model computation, in its order; may shorten the rope at the floor ----
  TCraneValues Compute();

  // The first 20 bytes of TLiveBlock as sent to the instrument; bytes 14-15 are taken from last (the
  // live block as last polled). currentLayout: the data version read when connecting is the one
  // whose force readings include the sensors' unloaded output.
  std::array<uint8_t, live::SimulatedInputsSize> SimulatedInputs(const TCraneValues& v, bool currentLayout,
                                                                   const TLiveBlock& last) const;

 private:
  void PlaceTip() { tip_ = Polar(sim::kBoomFoot, theta_, boomPx_); }

  bool telescopic_ = false;
  double theta_ = sim::kStartTheta;
  double boomPx_ = sim::kFixedBoomPx;
  QPoint tip_ = Polar(sim::kBoomFoot, sim::kStartTheta, sim::kFixedBoomPx);
  int ropePx_ = sim::kStartRopePx;
  int loadHeight_ = sim::kStartLoadHeight;
  float load_ = float(sim::kStartLoadHeight - sim::kMinLoadHeight) / 5.0f;
  float azimuthVolts_ = sim::kStartAzimuthVolts;
  uint16_t auxValue_ = 0;
};

// The simulator's data versions: the layout whose force readings are full sensor readings. The
// rod-side input and the load input depend on it.
bool SimulatorCurrentLayout(uint32_t dataVersion);

// The simulation switch at 0x81: 1 puts the instrument into simulation mode, 0 ends it.
bool WriteSimulationSwitch(bool on);

// One tick of the sending timer: when the model changed, the 20 bytes at 0x82 (copied into the image
// of the live block), then, when the hook's stop differs from bit 7 of byte 38 of the image, that bit
// changed in the image and the whole live block written. Write results are not looked at (a failed
// write loses the link, which the poll reports). True when something was sent.
bool SendSimulatedInputs(TCraneModel& model, TDeviceImage& image);

}  // namespace erm
