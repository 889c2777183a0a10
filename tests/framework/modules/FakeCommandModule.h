#pragma once
// What the framework tests and the fake command library agree on.

#include "framework/SharedObjects.h"

namespace Velt::Framework::Test {

// Published as true, it disables the fake command's item.
inline constexpr CSharedKey<bool> kFakeCommandDisabled{"FakeCommandDisabled"};

} // namespace Velt::Framework::Test
