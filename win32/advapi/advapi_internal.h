// What the registry and the security calls share.
#pragma once

namespace w32::advapi {

// Whether the process counts as an administrator: the effective user is root (unless a test
// said otherwise, w32SetAdministrator).
bool isAdministrator();

}  // namespace w32::advapi
