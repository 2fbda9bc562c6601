#pragma once
// The program's windows besides the main window, created once at start-up in their fixed order and
// registered with the main window, which shows, hides and closes them; none is created again later.
namespace erm {

class TMaxVes_Form;

void CreateApplicationForms(TMaxVes_Form& main);

}  // namespace erm
