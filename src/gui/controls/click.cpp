#include "controls/click.h"

namespace tw {

std::function<void()> CLICK;

} // namespace tw
