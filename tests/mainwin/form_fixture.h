#pragma once
#include "FormFixture.h"  // the fixture moved to tests/common; this name stays for the tests that use it
