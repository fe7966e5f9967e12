#pragma once
// Base of the fax components: the read-only version text.
#include <string>

#include "common/Version.h"

namespace qvx {

class TQvxBaseComponent {
 public:
  virtual ~TQvxBaseComponent() = default;
  std::string QvxVersion() const { return kVersionText; }
};

}  // namespace qvx
