#include "bridge.h"

namespace talvo {

Reply dispatch(const std::string& name, const nlohmann::json&, AppContext&, Procs&) {
  return Reply{false, {}, "Command " + name + " not found"};
}

}  // namespace talvo
