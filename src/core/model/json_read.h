// Reads a JSON document into the ordered records the store keeps.
#pragma once

#include "model/records.h"

#include <string>

namespace tw {

// The same value Json::parse gives (key order, last value of a repeated key at the
// place of its first, numbers and text alike) and the same parse_error on bad input,
// built without copying members as objects grow.
Json read_json(const std::string& text);

} // namespace tw
