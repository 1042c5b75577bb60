// Root of the main scene's interface: reaches the HUD and the panels, opens one menu at a
// time for the game monitor, shows and hides the HUD and the backdrop behind a menu, and
// resets everything when a new level begins.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Fields.h"
#include "ui/IMenu.h"

#include <vector>

class GameObject;
class WinMenu;
class FailMenu;
class InGameUI;

class UIcontroller : public Component, public SceneSingleton<UIcontroller> {
 public:
  /// The live controller; throws MissingReferenceError when the main scene is not loaded.

  ::WinMenu& WinMenu() const;
  ::InGameUI& InGameUI() const;
  ::FailMenu& FailMenu() const;

  /// Closes every registered menu in list order, then shows the HUD.
  void Init();
  /// For each registered menu in list order: closes it if open, then opens it if it is a T.
  /// A T that is not registered opens nothing (the pause panel is opened by its button).
  template <class T> void ShowMenu();
  /// Closes every registered menu that is a T, open or not.
  template <class T> void HideMenu();
  void ShowIngameUI();
  void HideIngameUI();
  void ShowBackGround();
  void HideBackGround();
  /// The HUD's Reload, then Init.
  void ReloadUI();
  /// Adds a menu at the end of the list (registration normally happens in Start).
  void RegisterMenu(Component& menu);
  /// The registered menus, in order (live ones only).
  std::vector<IMenu*> Menus() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Fields(FieldVisitor& v) override;

 private:
  struct MenuEntry {
    Ref<Component> owner;  // the panel component, so a destroyed panel is skipped
    IMenu* menu = nullptr;
  };

  Ref<GameObject> _inGameUiGO;
  Ref<GameObject> _backGround;
  Ref<::WinMenu> _winMenu;
  Ref<::InGameUI> _inGameUI;
  Ref<::FailMenu> _failMenu;
  std::vector<MenuEntry> _menus;
  bool _isDuplicate = false;
};

template <class T> void UIcontroller::ShowMenu() {
  // A copy: opening or closing a panel must not disturb the walk.
  const std::vector<MenuEntry> menus = _menus;
  for (const MenuEntry& entry : menus) {
    if (!entry.owner) continue;
    if (entry.menu->IsOpened()) entry.menu->Close();
    if (dynamic_cast<T*>(entry.menu)) entry.menu->Open();
  }
}

template <class T> void UIcontroller::HideMenu() {
  const std::vector<MenuEntry> menus = _menus;
  for (const MenuEntry& entry : menus)
    if (entry.owner && dynamic_cast<T*>(entry.menu)) entry.menu->Close();
}
