// start_form_description_test.cpp - TForm2's description: its places, and what a choice and each
// way of closing do, through a fake view.
#include "setup/forms/start_form_description.h"

#include <gtest/gtest.h>

#include <string>

#include "setup/forms/form_texts.h"
#include "tests/fakes/memory_registry.h"

namespace zarvo::setup::forms {
namespace {

// notice starts true and shield false, so the tests see FormCreate set both.
class FakeStartView : public TStartFormView {
 public:
  bool DefaultSelected() const override { return default_selected; }
  void ShowNotice(bool shown) override { notice = shown; }
  void SetInstallButton(const char* text, bool with_shield) override {
    button = text;
    shield = with_shield;
  }
  // Counts accepted closes, so a test can tell that Install closed the form exactly once.
  void CloseAccepted() override { ++accepted; }

  bool default_selected = true;
  bool notice = true;
  std::string button;
  bool shield = false;
  int accepted = 0;
};

class NoForms : public TSetupForms {
  void ShowStartForm(TSetupFlow&) override {}
  void ShowSettingsForm(TSetupFlow&) override {}
  void Quit() override {}
  void EnableTimer() override {}
};

class StartFormTest : public ::testing::Test {
 protected:
  // FormCreate runs before every test and sets the view to the default choice.
  StartFormTest() { FForm.FormCreate(); }
  // Both handlers run whichever button is picked, so the view must end up following only
  // DefaultSelected.
  void Choose(bool custom) {
    FView.default_selected = !custom;
    // A radio group reports the click to both buttons' handlers.
    FForm.Rbtn_DefaultClick();
    FForm.Rbtn_CustomClick();
  }

  NoForms FForms;
  zarvo::fakes::MemoryRegistry FRegistry;
  // These tests only use the flow's SetupState, so it gets an empty folder.
  TSetupFlow FFlow{FForms, FRegistry, ""};
  FakeStartView FView;
  TStartForm FForm{FView, FFlow};
};

TEST_F(StartFormTest, ANewFormOffersTheDefaultInstallWithTheShield) {
  EXPECT_FALSE(FView.notice);
  EXPECT_EQ(FView.button, texts::kStartBtnInstall);
  EXPECT_TRUE(FView.shield);
  EXPECT_EQ(FFlow.SetupState, kStateStartForm);
}

TEST_F(StartFormTest, CustomChoiceShowsTheNoticeAndDropsTheShieldAndDefaultReversesIt) {
  Choose(true);
  EXPECT_TRUE(FView.notice);
  EXPECT_EQ(FView.button, texts::kStartBtnContinue);
  EXPECT_FALSE(FView.shield);
  Choose(false);
  EXPECT_FALSE(FView.notice);
  EXPECT_EQ(FView.button, texts::kStartBtnInstall);
  EXPECT_TRUE(FView.shield);
  EXPECT_EQ(FFlow.SetupState, kStateStartForm);
  EXPECT_EQ(FView.accepted, 0);
}

// Install records the choice, default install or settings form, and closes once; the close query
// keeps that state, while a close without Install turns the start-form state into a quit.
TEST_F(StartFormTest, InstallLeavesTheChoiceAndEveryOtherCloseQuits) {
  const struct {
    const char* name;
    bool custom;
    bool install;
    uint8_t state;
  } cases[] = {
      {"install default", false, true, kStateDefaultInstall},
      {"install custom", true, true, kStateSettingsForm},
      {"close box", false, false, kStateQuit},
      {"close box after custom", true, false, kStateQuit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FFlow.SetupState = kStateStartForm;
    FView.accepted = 0;
    Choose(c.custom);
    if (c.install) FForm.Btn_InstallClick();
    bool can_close = false;
    FForm.FormCloseQuery(can_close);
    EXPECT_TRUE(can_close);
    EXPECT_EQ(int{FFlow.SetupState}, int{c.state});
    EXPECT_EQ(FView.accepted, c.install ? 1 : 0);
  }
}

// Every control must fit in the client area; the right-hand controls stand right of the panel and
// above the bottom banner.
TEST(StartFormLooks, ControlsStayInsideTheFormAndThePanel) {
  namespace sf = start_form;
  const TRect form{0, 0, kSetupClientSize.Width, kSetupClientSize.Height};
  const auto inside = [](const TRect& outer, const TRect& inner) {
    return inner.Left >= 0 && inner.Top >= 0 && inner.Right() <= outer.Width &&
           inner.Bottom() <= outer.Height;
  };
  for (const TControlLook* c : {&sf::Label1, &sf::Rbtn_Default, &sf::Rbtn_Custom, &sf::Lab_Notice,
                                &sf::Btn_Install, &sf::Panel1, &sf::Image1}) {
    SCOPED_TRACE(c->Name);
    EXPECT_TRUE(inside(form, c->Rect));
    // The right-hand controls keep clear of the panel, the banner of both.
    if (c != &sf::Panel1 && c != &sf::Image1) {
      EXPECT_GE(c->Rect.Left, sf::Panel1.Rect.Right());
      EXPECT_LE(c->Rect.Bottom(), sf::Image1.Rect.Top);
    }
  }
  for (const TControlLook* c :
       {&sf::Image2, &sf::Label2, &sf::Label5, &sf::LinkLabel1, &sf::Label3}) {
    SCOPED_TRACE(c->Name);
    // The panel's own controls are placed in the panel's coordinates and must fit inside it.
    EXPECT_TRUE(inside(sf::Panel1.Rect, c->Rect));
  }
  EXPECT_EQ(sf::Panel1.Rect, (TRect{0, 0, 305, 271}));
  EXPECT_EQ(sf::Image2.Rect.Width, 105);
  EXPECT_EQ(sf::Image2.Rect.Height, 105);
  EXPECT_EQ(sf::Image1.Rect, (TRect{0, 271, 684, 290}));
  EXPECT_EQ(sf::Lab_Notice.Font.Pixels, 9);
  EXPECT_EQ(sf::Label1.Font.Pixels, 12);
  EXPECT_EQ(sf::Label3.Font.Pixels, 11);
  // The notice sits just under the custom choice.
  EXPECT_GE(sf::Lab_Notice.Rect.Top, sf::Rbtn_Custom.Rect.Bottom());
  EXPECT_LT(sf::Lab_Notice.Rect.Top, sf::Btn_Install.Rect.Top);
}

}  // namespace
}  // namespace zarvo::setup::forms
