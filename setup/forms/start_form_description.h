// start_form_description.h - TForm2, the start form, described once for every toolkit.
//
// The controls' places, fonts, colours and texts, and what the form does
// when the user acts: a choice shows or hides the notice and changes the
// install button; Install leaves the choice in the setup flow's SetupState
// (3 default, 2 custom) and closes the form; every other close (close box,
// Alt+F4, Escape) leaves 5, and the setup ends. A view draws the controls
// and reports the user's actions to `TStartForm`.
#pragma once

#include "setup/flow/setup_flow.h"
#include "setup/forms/form_looks.h"

namespace zarvo::setup::forms {

namespace start_form {

inline constexpr char kFormName[] = "Form2";

// The right-hand side: title, the two choices, the notice, the button.
extern const TControlLook Label1;
extern const TControlLook Rbtn_Default;
extern const TControlLook Rbtn_Custom;
extern const TControlLook Lab_Notice;
extern const TControlLook Btn_Install;
// The white panel at the top left, holding the logo and the word on the
// service (their rectangles are relative to the panel).
extern const TControlLook Panel1;
extern const TControlLook Image2;
extern const TControlLook Label2;
extern const TControlLook Label5;
extern const TControlLook LinkLabel1;
extern const TControlLook Label3;
// The banner across the bottom.
extern const TControlLook Image1;

inline constexpr TColour kPanelColour = kWhite;
inline constexpr TColour kNoticeColour = kRed;
inline constexpr TColour kLinkColour = kNavy;
// The maker's web address shown by LinkLabel1.
inline constexpr char kWebAddress[] = "www.orvelletamsk.example";
// Pictures, by file name in setup/resources.
inline constexpr char kLogoPicture[] = "logo.png";
inline constexpr char kBannerPicture[] = "banner.png";

}  // namespace start_form

// What the start form's view does when the form reacts.
class TStartFormView {
 public:
  virtual ~TStartFormView() = default;
  virtual bool DefaultSelected() const = 0;
  virtual void ShowNotice(bool shown) = 0;
  // The install button's text and whether it shows the elevation shield.
  virtual void SetInstallButton(const char* text, bool shield) = 0;
  // Closes the form with the OK result; the view then asks FormCloseQuery.
  virtual void CloseAccepted() = 0;
};

// The start form's handlers.
class TStartForm {
 public:
  TStartForm(TStartFormView& view, TSetupFlow& flow) : FView(view), FFlow(flow) {}

  // The looks of a new form: default chosen, no notice, the shield shown.
  void FormCreate();
  void Rbtn_DefaultClick();
  void Rbtn_CustomClick();
  void Btn_InstallClick();
  // Any attempt to close the form; closing is always allowed.
  void FormCloseQuery(bool& CanClose);

 private:
  TStartFormView& FView;
  TSetupFlow& FFlow;
};

}  // namespace zarvo::setup::forms
