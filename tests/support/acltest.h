// The access list of an object opened to every user.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>

namespace zqtest {

// The descriptor has an access list of its own (not a default) with one entry: full event access
// for the well-known group of all users.  Call it under ASSERT_NO_FATAL_FAILURE.
inline void expectEventAccessForEveryone(PSECURITY_DESCRIPTOR sd) {
  ASSERT_NE(sd, nullptr);
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, (LPVOID*)&ace));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Mask, 0x1F0003u);  // EVENT_ALL_ACCESS
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
  EXPECT_TRUE(EqualSid(&ace->SidStart, everyone));
  FreeSid(everyone);
}

}  // namespace zqtest
