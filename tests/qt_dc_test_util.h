// SPDX-License-Identifier: MIT
// What the tests of the drawing back ends share: one QGuiApplication on the
// offscreen platform for the whole test program (the Qt back end needs it),
// and report fonts as the reports select them.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <gtest/gtest.h>

#include "draw/dc.h"

namespace wyn::test {

class QtEnvironment : public testing::Environment {
public:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
  }
  void TearDown() override { m_app.reset(); }

private:
  int m_argc = 1;
  char m_arg0[8] = "qt_test";
  char* m_argv[2] = {m_arg0, nullptr};
  std::unique_ptr<QGuiApplication> m_app;
};

inline const testing::Environment* const kQt = testing::AddGlobalTestEnvironment(new QtEnvironment);

inline LOGFONT Font(const char* face, int nHeight, int nWeight = FW_NORMAL, int nEscapement = 0) {
  LOGFONT lf;
  lf.lfFaceName = face;
  lf.lfHeight = nHeight;
  lf.lfWeight = nWeight;
  lf.lfEscapement = nEscapement;
  lf.lfPitchAndFamily = std::string(face) == "Courier New" ? 48 : 32;
  return lf;
}

} // namespace wyn::test
