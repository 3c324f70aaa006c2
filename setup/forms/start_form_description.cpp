// start_form_description.cpp - the start form's controls and its handlers.
#include "setup/forms/start_form_description.h"

#include "setup/forms/form_texts.h"

namespace zarvo::setup::forms {
namespace start_form {

// Each rectangle is left, top, width, height, as ToQRect reads it. Label1 runs from x 313 to 313 +
// 355 = 668, the same right edge as the radio buttons (424 + 244) and Install (538 + 130).
const TControlLook Label1{"Label1", {313, 24, 355, 24}, texts::kStartLabel1, {kTahoma, 12}};
const TControlLook Rbtn_Default{"Rbtn_Default", {424, 86, 244, 26}, texts::kStartRbtnDefault};
const TControlLook Rbtn_Custom{"Rbtn_Custom", {424, 118, 244, 26}, texts::kStartRbtnCustom};
const TControlLook Lab_Notice{
    "Lab_Notice", {313, 146, 355, 18}, texts::kStartLabNotice, {kTahoma, 9}};
const TControlLook Btn_Install{"Btn_Install", {538, 206, 130, 34}, texts::kStartBtnInstall};
// Panel1 ends at x 305, just left of the right-hand controls at 313. It ends at y 271, where the
// banner Image1 begins.
const TControlLook Panel1{"Panel1", {0, 0, 305, 271}};
const TControlLook Image2{"Image2", {8, 8, 105, 105}};
const TControlLook Label2{"Label2", {121, 18, 176, 22}, texts::kStartLabel2, {kTahoma, 11}};
const TControlLook Label5{"Label5", {121, 56, 176, 20}, texts::kStartLabel5};
const TControlLook LinkLabel1{"LinkLabel1", {121, 78, 176, 20}, kWebAddress};
// With a null text, Make leaves this label's text unset.
const TControlLook Label3{"Label3", {8, 119, 289, 150}, nullptr, {kTahoma, 11}};
const TControlLook Image1{"Image1", {0, 271, 684, 290}};

}  // namespace start_form

void TStartForm::FormCreate() {
  FView.ShowNotice(false);
  FView.SetInstallButton(texts::kStartBtnInstall, true);
}

void TStartForm::Rbtn_DefaultClick() {
  // Acts only while Default is the selected choice, so a report that arrives while Custom is
  // selected changes nothing.
  if (!FView.DefaultSelected()) return;
  FView.ShowNotice(false);
  FView.SetInstallButton(texts::kStartBtnInstall, true);
}

void TStartForm::Rbtn_CustomClick() {
  if (FView.DefaultSelected()) return;
  FView.ShowNotice(true);
  FView.SetInstallButton(texts::kStartBtnContinue, false);
}

void TStartForm::Btn_InstallClick() {
  // SetupState is set before CloseAccepted because closing asks FormCloseQuery, which keeps either
  // of these two states and turns anything else into kStateQuit.
  FFlow.SetupState = FView.DefaultSelected() ? kStateDefaultInstall : kStateSettingsForm;
  FView.CloseAccepted();
}

void TStartForm::FormCloseQuery(bool& CanClose) {
  if (FFlow.SetupState != kStateSettingsForm && FFlow.SetupState != kStateDefaultInstall)
    FFlow.SetupState = kStateQuit;
  CanClose = true;
}

}  // namespace zarvo::setup::forms
