// GoogleTest, which every test file includes.
#pragma once
#pragma GCC system_header

#include <gtest/gtest.h>
