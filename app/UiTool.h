// `towerbreaker ui check|render|tree`: the UI designer's tools.
#pragma once

#include <memory>
#include <string>

#include "app/Options.h"

namespace CLI {
class App;
}

namespace tb {

struct UiCommand {
  CLI::App* ui = nullptr;
  CLI::App* check = nullptr;
  CLI::App* render = nullptr;
  CLI::App* tree = nullptr;
  struct Values {
    std::string name, out;
    int width = 1080, height = 1920;
    bool win = false;
  };
  std::shared_ptr<Values> values = std::make_shared<Values>();
};

UiCommand AddUiCommand(CLI::App& app);
/// Sets command "ui", action check|render|tree and args (render: NAME, OUT, W, H, win|lose; tree: NAME).
void ReadUiCommand(const UiCommand& c, Options& o);
/// 0 when fine; 2 for malformed layouts, 1 for other failures.
int RunUi(const Options& o);

}  // namespace tb
