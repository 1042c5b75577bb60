// Making a component here instantiates its field visits, which need the complete types
// its references name: hence the headers its own source file reads.
#include "ui/UiTypes.h"

#include "flow/GameMonitor.h"
#include "flow/GameSounds.h"
#include "flow/Level.h"
#include "flow/RSceneManager.h"
#include "level/Gate.h"
#include "level/GateKey.h"
#include "movement/HeadSnakeMovement.h"
#include "persistence/GameSettings.h"
#include "persistence/PrefsWrapper.h"
#include "platform/base/ScratchList.h"
#include "platform/core/Fields.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Registry.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/motion/Spline.h"
#include "platform/motion/Tween.h"
#include "platform/render/Render.h"
#include "platform/services/Audio.h"
#include "platform/services/Services.h"
#include "platform/ui/UI.h"
#include "snake/Snake.h"
#include "snake/SnakeMoneyEater.h"
#include "snake/SnakePartEntity.h"
#include "ui/AppLifecycle.h"
#include "ui/AudioListenerFix.h"
#include "ui/ClearOfHeadLabel.h"
#include "ui/ClickSound.h"
#include "ui/DangerPulse.h"
#include "ui/DebugMode.h"
#include "ui/FailMenu.h"
#include "ui/GameFeedback.h"
#include "ui/HeadMarker.h"
#include "ui/HudFraming.h"
#include "ui/InGameButtons.h"
#include "ui/InGameUI.h"
#include "ui/LevelHelpers.h"
#include "ui/LookWearer.h"
#include "ui/MenuParade.h"
#include "ui/PauseMenu.h"
#include "ui/ResolutionFix.h"
#include "ui/RestartConfirm.h"
#include "ui/RobberBars.h"
#include "ui/SetTargetFrameRate.h"
#include "ui/SettingsToggles.h"
#include "ui/Shop.h"
#include "ui/ShowFPS.h"
#include "ui/StartMenuButtons.h"
#include "ui/StartMenuUI.h"
#include "ui/UI.h"
#include "ui/UIcontroller.h"
#include "ui/UIeffects.h"
#include "ui/UItutorHandTap.h"
#include "ui/UserInputHandler.h"
#include "ui/WinMenu.h"
#include "util/DoubleClickCommand.h"
#include "util/Mediator.h"
#include "util/SingleClickCommand.h"

// Register ties a component type to a name given as text, and RegisterAction ties one of its
// methods to a type name and an action name. The texts are independent of the C++ identifiers:
// renaming a class or method leaves them as they are, while changing a text cuts off whatever
// still refers to the old one. A new component needs its complete header above as well as its line
// here.
void RegisterUiTypes() {
  // Both calls are made on the classes, before the registrations and without an instance.
  // GameFeedback has no Register line below, so this is the only place the function touches it.
  GameFeedback::HearGameplay();
  FailMenu::HearGameplay();
  ComponentRegistry::Register<AppLifecycle>("AppLifecycle");
  ComponentRegistry::Register<AudioListenerFix>("AudioListenerFix");
  ComponentRegistry::Register<ClickSound>("ClickSound");
  // The first text repeats the name given to Register for the type, so a changed type name has to
  // be changed in its action lines too.
  ComponentRegistry::RegisterAction<ClickSound>("ClickSound", "Play", &ClickSound::Play);
  ComponentRegistry::Register<DangerPulse>("DangerPulse");
  ComponentRegistry::Register<DebugModeSwitch>("DebugModeSwitch");
  ComponentRegistry::RegisterAction<DebugModeSwitch>("DebugModeSwitch", "CountTap", &DebugModeSwitch::CountTap);
  ComponentRegistry::Register<FailMenu>("FailMenu");
  ComponentRegistry::RegisterAction<FailMenu>("FailMenu", "Restart", &FailMenu::Restart);
  // UIcontroller calls the same Open and Close through IMenu for its registered menus, so a change
  // to either method reaches both the named actions and the controller.
  ComponentRegistry::RegisterAction<FailMenu>("FailMenu", "Open", &FailMenu::Open);
  ComponentRegistry::RegisterAction<FailMenu>("FailMenu", "Close", &FailMenu::Close);
  ComponentRegistry::Register<HeadMarker>("HeadMarker");
  ComponentRegistry::Register<HudFraming>("HudFraming");
  ComponentRegistry::Register<InGameButtons>("InGameButtons");
  ComponentRegistry::RegisterAction<InGameButtons>("InGameButtons", "NextLevel", &InGameButtons::NextLevel);
  ComponentRegistry::RegisterAction<InGameButtons>("InGameButtons", "PreviousLevel", &InGameButtons::PreviousLevel);
  ComponentRegistry::RegisterAction<InGameButtons>("InGameButtons", "RestartButton", &InGameButtons::RestartButton);
  ComponentRegistry::RegisterAction<InGameButtons>("InGameButtons", "MainMenuButton", &InGameButtons::MainMenuButton);
  ComponentRegistry::Register<InGameUI>("InGameUI");
  ComponentRegistry::RegisterAction<InGameUI>("InGameUI", "Pause", &InGameUI::Pause);
  ComponentRegistry::RegisterAction<InGameUI>("InGameUI", "Restart", &InGameUI::Restart);
  ComponentRegistry::RegisterAction<InGameUI>("InGameUI", "CallPerfect", &InGameUI::CallPerfect);
  ComponentRegistry::RegisterAction<InGameUI>("InGameUI", "UpdateDiamondsPrefsWrapper", &InGameUI::UpdateDiamondsPrefsWrapper);
  // SteerHint, OffscreenPointer, LevelProgress, TapHint, DangerWarning and TapCoach have no
  // include of their own name above; they come in through the other headers, so look for them by
  // type and not by file name.
  ComponentRegistry::Register<SteerHint>("SteerHint");
  ComponentRegistry::Register<OffscreenPointer>("OffscreenPointer");
  ComponentRegistry::Register<LevelProgress>("LevelProgress");
  ComponentRegistry::Register<TapHint>("TapHint");
  ComponentRegistry::Register<ClearOfHeadLabel>("ClearOfHeadLabel");
  ComponentRegistry::Register<DangerWarning>("DangerWarning");
  ComponentRegistry::Register<TapCoach>("TapCoach");
  ComponentRegistry::Register<MenuParade>("MenuParade");
  ComponentRegistry::Register<PauseMenu>("PauseMenu");
  // UIcontroller::Start puts just the win and fail menus on its list, so this panel depends on its
  // actions, or on direct calls, to open and close.
  ComponentRegistry::RegisterAction<PauseMenu>("PauseMenu", "Open", &PauseMenu::Open);
  ComponentRegistry::RegisterAction<PauseMenu>("PauseMenu", "Close", &PauseMenu::Close);
  ComponentRegistry::RegisterAction<PauseMenu>("PauseMenu", "Resume", &PauseMenu::Resume);
  ComponentRegistry::RegisterAction<PauseMenu>("PauseMenu", "MainMenu", &PauseMenu::MainMenu);
  ComponentRegistry::Register<ResolutionFix>("ResolutionFix");
  ComponentRegistry::Register<RestartConfirm>("RestartConfirm");
  ComponentRegistry::Register<RobberBars>("RobberBars");
  // The type itself is registered two lines up, before RobberBars, which keeps the order used
  // throughout this list: a type first, then its actions.
  ComponentRegistry::RegisterAction<RestartConfirm>("RestartConfirm", "Open", &RestartConfirm::Open);
  ComponentRegistry::RegisterAction<RestartConfirm>("RestartConfirm", "Close", &RestartConfirm::Close);
  ComponentRegistry::RegisterAction<RestartConfirm>("RestartConfirm", "Confirm", &RestartConfirm::Confirm);
  ComponentRegistry::RegisterAction<RestartConfirm>("RestartConfirm", "Cancel", &RestartConfirm::Cancel);
  ComponentRegistry::Register<SetTargetFrameRate>("SetTargetFrameRate");
  ComponentRegistry::Register<SettingsToggles>("SettingsToggles");
  ComponentRegistry::RegisterAction<SettingsToggles>("SettingsToggles", "ToggleSound", &SettingsToggles::ToggleSound);
  ComponentRegistry::RegisterAction<SettingsToggles>("SettingsToggles", "ToggleHaptics", &SettingsToggles::ToggleHaptics);
  // This matters for drawing the overlay only. Posting a line goes through the static
  // AddOrReplaceValue and needs no component, hence no action here.
  ComponentRegistry::Register<ShowFPS>("ShowFPS");
  ComponentRegistry::Register<Shop>("Shop");
  ComponentRegistry::RegisterAction<Shop>("Shop", "Open", &Shop::Open);
  ComponentRegistry::RegisterAction<Shop>("Shop", "Close", &Shop::Close);
  ComponentRegistry::Register<ShopRow>("ShopRow");
  ComponentRegistry::RegisterAction<ShopRow>("ShopRow", "Press", &ShopRow::Press);
  ComponentRegistry::Register<LookWearer>("LookWearer");
  ComponentRegistry::Register<StartMenuButtons>("StartMenuButtons");
  // LoadLevel works without a level label. The three actions after it write to the label through
  // an unchecked reference, so an object that offers them needs _levelText set.
  ComponentRegistry::RegisterAction<StartMenuButtons>("StartMenuButtons", "LoadLevel", &StartMenuButtons::LoadLevel);
  ComponentRegistry::RegisterAction<StartMenuButtons>("StartMenuButtons", "ResetProgress", &StartMenuButtons::ResetProgress);
  ComponentRegistry::RegisterAction<StartMenuButtons>("StartMenuButtons", "IncreaseLevel", &StartMenuButtons::IncreaseLevel);
  ComponentRegistry::RegisterAction<StartMenuButtons>("StartMenuButtons", "DecreaseLevel", &StartMenuButtons::DecreaseLevel);
  ComponentRegistry::Register<StartMenuUI>("StartMenuUI");
  // UpdateDiamondText has no action, so the diamond label is refreshed by the component's Start or
  // by a direct call from code.
  ComponentRegistry::RegisterAction<StartMenuUI>("StartMenuUI", "UpdateLevelText", &StartMenuUI::UpdateLevelText);
  ComponentRegistry::Register<UI>("UI");
  ComponentRegistry::Register<UIcontroller>("UIcontroller");
  ComponentRegistry::Register<UIeffects>("UIeffects");
  // Only the firing has a name to bind; ClearConfeti is left to code. A child effect that is
  // inactive when the action runs stays silent.
  ComponentRegistry::RegisterAction<UIeffects>("UIeffects", "FireConfeti", &UIeffects::FireConfeti);
  // The hand needs no action, since it starts its pulse in OnEnable and kills it in OnDisable.
  // UserInputHandler below needs none either: it polls the pointer in its own Update.
  ComponentRegistry::Register<UItutorHandTap>("UItutorHandTap");
  ComponentRegistry::Register<UserInputHandler>("UserInputHandler");
  ComponentRegistry::Register<WinMenu>("WinMenu");
  // NextLevel works through GameMonitor and RSceneManager, while Open and Close go through
  // UIcontroller, so each action depends on those instances being live when it is called.
  ComponentRegistry::RegisterAction<WinMenu>("WinMenu", "NextLevel", &WinMenu::NextLevel);
  ComponentRegistry::RegisterAction<WinMenu>("WinMenu", "Open", &WinMenu::Open);
  ComponentRegistry::RegisterAction<WinMenu>("WinMenu", "Close", &WinMenu::Close);
}
