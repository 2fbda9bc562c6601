// InitAll / PassAll select the controls of exactly one class among everything a form owns, in the
// order the controls were created.
#include <QDialog>
#include <QGroupBox>
#include <algorithm>
#include <type_traits>
#include <QVBoxLayout>

#include "ControlsTestSupport.h"

namespace erm::test {
namespace {

class DerivedSpin : public TSpinExtEdit {  // a subclass is not "exactly TSpinExtEdit"
 public:
  using TSpinExtEdit::TSpinExtEdit;
};

// Controls of all classes, some inside a group box, one created before its place in the layout
// exists, so the order of the form's children differs from the order of creation.
class MixedForm : public QWidget {
 public:
  std::vector<QString> log;

  MixedForm() {
    auto* early = new TSpinExtEdit();  // created first, placed last
    named(early, "SpinExtEdit1");
    auto* column = new QVBoxLayout(this);
    column->addWidget(named(new TExtEdit(this), "ExtEdit1"));
    column->addWidget(named(new TSpinExtEdit(this), "SpinExtEdit2"));
    auto* group = new QGroupBox(QStringLiteral("Юстировка"), this);
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addWidget(named(new TSpinExtEdit(group), "SpinExtEdit3"));
    inGroup->addWidget(named(new TExtText(group), "ExtText1"));
    column->addWidget(group);
    column->addWidget(named(new DerivedSpin(this), "Derived1"));
    column->addWidget(named(new TExtEdit(this), "ExtEdit2"));
    column->addWidget(early);  // reparented now
    auto* child = new QDialog(this);  // a window of its own, with its own controls
    named(new TSpinExtEdit(child), "ChildDialogSpin");
  }

 private:
  template <class T>
  T* named(T* c, const char* name) {
    c->setObjectName(QString::fromLatin1(name));
    c->setEnabled(false);
    if constexpr (std::is_base_of_v<TExtEdit, T>) {
      c->setOnInit([this, c](QObject*, int32_t, int32_t, Extended& v) {
        log.push_back(c->objectName());
        v = 5;
      });
    } else {
      c->setOnQuery([this, c](QObject*, int32_t, int32_t, Extended& v) {
        log.push_back(c->objectName());
        v = 5;
      });
    }
    return c;
  }
};

std::vector<QString> Names(std::initializer_list<const char*> names) {
  std::vector<QString> v;
  for (const char* n : names) v.push_back(QString::fromLatin1(n));
  return v;
}

std::vector<QString> EnabledNames(QWidget* form) {
  std::vector<QString> v;
  for (QWidget* w : form->findChildren<QWidget*>())
    if (!w->objectName().isEmpty() && w->isEnabled() && (qobject_cast<TExtEdit*>(w) || qobject_cast<TExtText*>(w)))
      v.push_back(w->objectName());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(InitAll, SpinInitAllLoadsOnlyTheSpinEditsInCreationOrder) {
  MixedForm form;
  TSpinExtEdit::InitAll(&form);
  EXPECT_EQ(form.log, Names({"SpinExtEdit1", "SpinExtEdit2", "SpinExtEdit3"}));
  EXPECT_EQ(EnabledNames(&form), Names({"SpinExtEdit1", "SpinExtEdit2", "SpinExtEdit3"}));
  EXPECT_EQ(form.findChild<TSpinExtEdit*>(QStringLiteral("SpinExtEdit3"))->value(), 5);
}

TEST(InitAll, EachClassSelectsItsOwnControlsOnly) {
  MixedForm form;
  TExtEdit::InitAll(&form);
  EXPECT_EQ(form.log, Names({"ExtEdit1", "ExtEdit2"}));
  form.log.clear();
  TExtText::InitAll(&form);
  EXPECT_EQ(form.log, Names({"ExtText1"}));
  EXPECT_EQ(EnabledNames(&form), Names({"ExtEdit1", "ExtEdit2", "ExtText1"}));
}

TEST(InitAll, PassAllDisablesTheSameSelectionAndOtherFormsAreUntouched) {
  MixedForm form;
  MixedForm other;
  TSpinExtEdit::InitAll(&form);
  TExtEdit::InitAll(&form);
  TSpinExtEdit::PassAll(&form);
  EXPECT_EQ(EnabledNames(&form), Names({"ExtEdit1", "ExtEdit2"}));
  auto* spin = form.findChild<TSpinExtEdit*>(QStringLiteral("SpinExtEdit2"));
  EXPECT_EQ(spin->value(), 0);
  EXPECT_TRUE(other.log.empty());
  EXPECT_TRUE(EnabledNames(&other).empty());
  TSpinExtEdit::InitAll(nullptr);  // no owner, nothing to do
}

}  // namespace
}  // namespace erm::test
