#include <gtest/gtest.h>
TEST(EffectGpu, Placeholder) {}
