#include "ui/UIcontroller.h"

#include "platform/core/GameObject.h"
#include "platform/core/Fields.h"
#include "platform/ui/UI.h"
#include "ui/FailMenu.h"
#include "ui/InGameUI.h"
#include "ui/WinMenu.h"

::WinMenu& UIcontroller::WinMenu() const { return *_winMenu; }
::InGameUI& UIcontroller::InGameUI() const { return *_inGameUI; }
::FailMenu& UIcontroller::FailMenu() const { return *_failMenu; }

void UIcontroller::Fields(FieldVisitor& v) {
  v("_inGameUiGO", _inGameUiGO);
  v("_backGround", _backGround);
  v("_winMenu", _winMenu);
  v("_inGameUI", _inGameUI);
  v("_failMenu", _failMenu);
}

void UIcontroller::Awake() {
  if (!ClaimInstance()) _isDuplicate = true;
}

void UIcontroller::OnDestroy() {
  ReleaseInstance();
}

void UIcontroller::Start() {
  if (_isDuplicate) return;
  // The panels took their rest positions in their Awake, so Init below moves them to
  // where they wait while closed.
  RegisterMenu(*_winMenu);
  RegisterMenu(*_failMenu);
  Init();
}

void UIcontroller::RegisterMenu(Component& menu) {
  auto* asMenu = dynamic_cast<IMenu*>(&menu);
  if (!asMenu) throw DataError(menu.Describe() + " is registered as a menu but is not a menu panel");
  _menus.push_back(MenuEntry{Ref<Component>(&menu), asMenu});
}

std::vector<IMenu*> UIcontroller::Menus() const {
  std::vector<IMenu*> out;
  for (const MenuEntry& e : _menus)
    if (e.owner) out.push_back(e.menu);
  return out;
}

void UIcontroller::Init() {
  const std::vector<MenuEntry> menus = _menus;
  for (const MenuEntry& entry : menus)
    if (entry.owner) entry.menu->Close();
  ShowIngameUI();
}

void UIcontroller::ShowIngameUI() { _inGameUiGO->SetActive(true); }
void UIcontroller::HideIngameUI() { _inGameUiGO->SetActive(false); }
void UIcontroller::ShowBackGround() { _backGround->SetActive(true); }
void UIcontroller::HideBackGround() { _backGround->SetActive(false); }

void UIcontroller::ReloadUI() {
  _inGameUI->Reload();
  Init();
  // Each opening of a panel adds a backdrop; a new level starts without the last one's,
  // so that a long session does not gather one object per win or fail.
  for (const MenuEntry& entry : _menus)
    if (entry.owner)
      if (auto* popup = entry.owner->GetComponent<Popup>()) popup->ClearBackdrops();
}
