#pragma once

namespace qvx {

// Fax classes in the engine's order; a settings value v (0 to 3) stands for
// the class of order v + 1.
enum TFaxClass : int { fcUnknown, fcDetect, fcClass1, fcClass2, fcClass2_0 };

}  // namespace qvx
