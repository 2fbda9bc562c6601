#pragma once
// Helpers shared by the value control tests: an event recorder, typing into an edit, showing a form.
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/ExtEdit.h"

namespace erm::test {

struct ChangeRecord {
  QObject* sender;
  Extended oldValue;
  Extended newValue;
};

// Collects onChangeValue events of the controls it is attached to.
struct ChangeLog {
  std::vector<ChangeRecord> events;
  TChangeEvent handler() {
    return [this](QObject* s, Extended o, Extended n) { events.push_back({s, o, n}); };
  }
  void clear() { events.clear(); }
};

// Replaces the whole text of the edit by typing (an empty text is typed as a Backspace over it).
inline void TypeInto(QLineEdit* edit, const QString& typed) {
  edit->setFocus(Qt::MouseFocusReason);
  edit->selectAll();
  if (typed.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
  else QTest::keyClicks(edit, typed);
}

inline void TypeAndEnter(QLineEdit* edit, const QString& typed) {
  TypeInto(edit, typed);
  QTest::keyClick(edit, Qt::Key_Return);
}

inline void ShowActive(QWidget* form) {
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  ASSERT_TRUE(QTest::qWaitForWindowActive(form));
}

template <class T>
T* Find(QWidget* form, const char* name) {
  T* w = form->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

}  // namespace erm::test
