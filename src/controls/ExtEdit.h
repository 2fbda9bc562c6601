#pragma once
// The value controls every dialog uses to show and edit one number of the instrument:
//   TExtEdit      a numeric entry field; Enter or leaving the field commits the typed number
//   TSpinExtEdit  a TExtEdit with up/down arrow buttons inside its right edge, one ValueStep per click
//   TExtText      a read-only numeric display with an optional caption and an optional query timer
//
// A dialog fills its edits from the device image through onInit (TSpinExtEdit::InitAll(this)) or
// LoadValue and hears of the engineer's changes through onChangeValue. A value read from the instrument
// outside the control's range is shown clamped but goes back exactly as read unless it is edited: the
// dialog stores a control's value with StoreInto, which leaves the stored number alone while the
// control still holds the value as read. onChangeValue follows the shown text: it is
// raised only when the formatted text changes while the control is shown and enabled, so values set
// while a dialog is hidden, or too small a change to show, raise nothing.
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <functional>

#include "controls/ValueText.h"

class QTimer;
class QToolButton;

namespace erm {

// Sender is the control that raises the event.
using TChangeEvent = std::function<void(QObject* Sender, Extended OldValue, Extended NewValue)>;
// The owner receives the control's value in Value and may overwrite it.
using TQueryEvent =
    std::function<void(QObject* Sender, int32_t QueryCod, int32_t ValueAdr, Extended& Value)>;

// The tooltip the dialogs give their edits.
inline const QString kEnterHint = QStringLiteral("После ввода числа нажать ENTER.");

inline constexpr int kValueControlHeight = 25;  // every control's height on creation
inline constexpr int kExtTextWidth = 70;        // a TExtText's width on creation
inline constexpr int kMaxPatternLength = 255;   // ValueFormat and ValueCaption keep at most this much

class TExtEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TExtEdit(QWidget* parent = nullptr);

  Extended value() const { return value_; }
  // Clamps (maximum first, then minimum, so the minimum wins when the bounds cross), turns values
  // below 1e-10 in magnitude into 0, shows the value and raises onChangeValue when the text changed.
  void setValue(Extended v);
  Extended valueMin() const { return valueMin_; }
  void setValueMin(Extended v);  // moves the value up to a minimum above it
  Extended valueMax() const { return valueMax_; }
  void setValueMax(Extended v);  // moves the value down to a maximum below it
  QString valueFormat() const { return valueFormat_; }
  void setValueFormat(const QString& pattern);
  int32_t queryCod() const { return queryCod_; }
  void setQueryCod(int32_t c) { queryCod_ = c; }
  int32_t valueAdr() const { return valueAdr_; }
  void setValueAdr(int32_t a) { valueAdr_ = a; }
  // The background colour (lime marks an edited value in some dialogs).
  QColor color() const;
  void setColor(const QColor& c);

  void setOnChangeValue(TChangeEvent handler) { onChangeValue_ = std::move(handler); }
  void setOnInit(TQueryEvent handler) { onInit_ = std::move(handler); }

  // Takes the number out of the typed text and sets it as the value; text without a number shows
  // the value again. Runs on Enter, on leaving the field, and before a spin step after typing.
  void CommitText();
  // Enables the control and loads its value from onInit as it comes: no clamping, no event.
  void InitValue();
  // Disables the control and sets the value 0 (clamped); disabled, it raises no event.
  void PassValue();
  // Shows a value read from the instrument as setValue does (clamped, with its event) and remembers
  // that the control holds the value as read, until its value changes.
  void LoadValue(Extended v);
  // Loaded by LoadValue or InitValue and since then neither edited by the engineer (a typed and
  // committed number, a spin step) nor set to another value by the program.
  bool HoldsReadValue() const { return holdsRead_; }
  // The value into a field of the image, converted; nothing is stored while the control holds the
  // value as read, so the field keeps its bytes (a NaN, a value beyond the range) as they were read.
  template <class T, class Convert>
  void StoreInto(T& field, Convert&& convert) const {
    if (!holdsRead_) field = convert(value_);
  }
  void StoreInto(float& field) const {
    StoreInto(field, [](Extended v) { return float(v); });
  }

  // The init or pass step of every control of Owner's window (inside Owner, at any depth, but not
  // inside another window such as a dialog parented to it) whose class is exactly TExtEdit (a
  // TSpinExtEdit does not count), in the order the controls were created.
  static void InitAll(QObject* Owner);
  static void PassAll(QObject* Owner);

  // Sequence number of creation among all value controls: the owner's component order.
  quint64 creationOrder() const { return creationOrder_; }

  // 25 pixels high and wide enough for the texts of both bounds and of the value.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  QString DisplayText(Extended v) const;  // one blank, then the formatted value
  void UpdateText();
  void RefreshHint();                     // tells the layout when the width hint changed
  void EndReadValue() { holdsRead_ = false; }  // the engineer changed the value
  virtual void LayoutInside() {}          // places the spin buttons
  void ApplyFontRule();

  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  Extended value_ = 0;
  Extended valueMin_ = -1;
  Extended valueMax_ = 1;
  QString valueFormat_ = QStringLiteral("#####0.00");
  int32_t queryCod_ = 0;
  int32_t valueAdr_ = 0;
  TChangeEvent onChangeValue_;
  TQueryEvent onInit_;
  quint64 creationOrder_;
  bool applyingFont_ = false;
  int hintWidth_ = -1;
  bool holdsRead_ = false;
  bool loading_ = false;
};

class TSpinExtEdit : public TExtEdit {
  Q_OBJECT
 public:
  explicit TSpinExtEdit(QWidget* parent = nullptr);

  Extended valueStep() const { return valueStep_; }
  void setValueStep(Extended s) { valueStep_ = s; }

  // Handlers of the up and down buttons: a pending typed number is committed first, then the value
  // moves by ValueStep (clamped as usual).
  virtual void StepUp();
  virtual void StepDown();

  // Exactly TSpinExtEdit; this is what the dialogs call when they open.
  static void InitAll(QObject* Owner);
  static void PassAll(QObject* Owner);

  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 protected:
  void LayoutInside() override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  Extended valueStep_ = 0.1L;
  QWidget* spin_;  // the pair of buttons, always in front of the text
  QToolButton* up_;
  QToolButton* down_;
};

class TExtText : public QLabel {
  Q_OBJECT
 public:
  explicit TExtText(QWidget* parent = nullptr);

  Extended value() const { return value_; }
  // Not clamped; raises onChangeValue when the text changed while shown and enabled.
  void setValue(Extended v);
  // Kept for the owner; they do not limit the value.
  Extended valueMin() const { return valueMin_; }
  void setValueMin(Extended v) {
    valueMin_ = v;
    updateGeometry();  // the width hint covers the bounds' texts
  }
  Extended valueMax() const { return valueMax_; }
  void setValueMax(Extended v) {
    valueMax_ = v;
    updateGeometry();
  }
  QString valueFormat() const { return valueFormat_; }
  void setValueFormat(const QString& pattern);
  QString valueCaption() const { return valueCaption_; }
  void setValueCaption(const QString& caption);
  int32_t queryCod() const { return queryCod_; }
  void setQueryCod(int32_t c) { queryCod_ = c; }
  int32_t valueAdr() const { return valueAdr_; }
  void setValueAdr(int32_t a) { valueAdr_ = a; }
  bool autoQuery() const { return autoQuery_; }
  void setAutoQuery(bool on);  // starts or stops the query timer
  int32_t queryInterval() const { return queryInterval_; }
  void setQueryInterval(int32_t ms);
  QColor color() const;
  void setColor(const QColor& c);

  void setOnChangeValue(TChangeEvent handler) { onChangeValue_ = std::move(handler); }
  void setOnQuery(TQueryEvent handler) { onQuery_ = std::move(handler); }

  // One tick of the query timer: asks the owner for a new value while shown and enabled. The timer
  // stands still during the handler, so a busy handler is never entered twice.
  void QueryTick();
  // Enables the display, asks onQuery for a value and shows it (with the change event).
  void InitValue();
  // Stores 0 without any event and disables the display.
  void PassValue();

  static void InitAll(QObject* Owner);
  static void PassAll(QObject* Owner);

  quint64 creationOrder() const { return creationOrder_; }
  QTimer* queryTimer() const { return timer_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  QString DisplayText(Extended v) const;  // blank, caption, blank, formatted value, blank
  void UpdateText();
  void ApplyFontRule();
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void RestartTimer();

  Extended value_ = 0;
  Extended valueMin_ = -1;
  Extended valueMax_ = 1;
  QString valueFormat_ = QStringLiteral("#####0.00 ");
  QString valueCaption_;
  int32_t queryCod_ = 0;
  int32_t valueAdr_ = 0;
  bool autoQuery_ = false;
  int32_t queryInterval_ = 1000;
  TChangeEvent onChangeValue_;
  TQueryEvent onQuery_;
  QTimer* timer_;
  quint64 creationOrder_;
  bool applyingFont_ = false;
};

}  // namespace erm
