#pragma once
// The fixture base of tests about the model library's box-built stand-ins: while a test
// runs, the game folder is an empty scratch folder, so no model file is found whatever
// the generated model set holds. The library caches what it loads for the whole process,
// so these tests rely on running in a process of their own (as ctest runs each test).

#include <gtest/gtest.h>

#include "engine/io/paths.h"
#include "tests/engine/io/temp_dir.h"

namespace kv_test {

class NoModelFiles : public ::testing::Test {
protected:
    void SetUp() override { kv::set_resource_root(dir_.path()); }
    void TearDown() override { kv::set_resource_root(""); }

private:
    TempDir dir_;
};

} // namespace kv_test
