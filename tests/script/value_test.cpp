#include <gtest/gtest.h>

#include "script_test_util.h"

namespace {

TEST(Value, LayoutIsFourWords) {
  EXPECT_EQ(sizeof(gmVariable), 16u);
  EXPECT_EQ(offsetof(gmVariable, m_type), 0u);
  EXPECT_EQ(offsetof(gmVariable, m_y), 8u);
  EXPECT_EQ(offsetof(gmVariable, m_z), 12u);
}

TEST(Value, ReferenceSitsInWordOneAndDecodes) {
  gmMachine m;
  gmTableObject* t = m.AllocTableObject();
  gmStringObject* s = m.AllocStringObject("hello");
  gmVariable vt = gmVariable::Table(t);
  gmVariable vs = gmVariable::String(s);
  EXPECT_EQ(vt.GetTableObject(), t);
  EXPECT_EQ(vs.GetStringObject(), s);
  EXPECT_NE(vt.m_ref, 0u);
  EXPECT_NE(vt.m_ref, vs.m_ref);
  EXPECT_TRUE(vt.IsReference());
  EXPECT_FALSE(V3(1, 2, 3).IsReference());
  // Objects are at least 4-byte aligned, so the reference hash (word 1 >> 2) loses nothing.
  EXPECT_EQ(vt.m_ref & 3u, 0u);
}

TEST(Value, KeyIdentityIgnoresWordsTwoAndThree) {
  EXPECT_TRUE(V2(1, 2).SameKey(V2(1, 3)));
  EXPECT_FALSE(V2(1, 2).SameKey(V3(1, 2, 0)));
  EXPECT_FALSE(I(1).SameKey(F(1.0f)));
  EXPECT_FALSE(F(0.0f).SameKey(F(-0.0f)));  // float keys compare by bit pattern
}

}  // namespace
