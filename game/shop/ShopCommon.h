// Small helpers the shop's popups share.
#pragma once

#include "engine/core/Node.h"
#include "game/foundation/DataManager.h"
#include "game/ui/UIManager.h"

namespace tb::shopui {

// Null until DataManager exists and holds a record, so callers test the result before using it.
inline Data* Record() {
  return DataManager::Exists() && DataManager::instance->dataSaved ? &*DataManager::instance->dataSaved : nullptr;
}
// An empty Ref is skipped, so callers need no check of their own.
inline void Show(const Ref<Node>& n, bool on) {
  if (Node* p = n.get()) p->SetActive(on);
}
inline void UpdateCurrency(float time) {
  if (UIManager::Exists()) UIManager::instance->UpdateCurrencyUI(time);
}
// Without a record the name is dropped.
inline void SetRewardAdsButton(const char* name) {
  if (Data* d = Record()) d->rewardAdsButtonName = name;
}

}  // namespace tb::shopui
