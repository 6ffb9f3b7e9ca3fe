#pragma once

#include "app/core/DefineUtility.h"

#include <string>

namespace TestSupport {

// Deployment settings for tests and benchmarks: servers below `server`, fixed passwords.
inline Brimora::Utility::DeploymentSettings TestSettings(const std::string& server) {
    Brimora::Utility::DeploymentSettings s;
    s.PDFUrl = server + "/levels/";
    s.CfgUrl = server + "/config";
    s.PrivacyUrl = s.TermUrl = "https://example.test/";
    s.InnerPw = "abcdefghij0123456789";
    s.OutterPw = "ABCDEFGH12345678";
    s.RecordKey = "ABCDEFGH12345678";
    s.FeedbackMail = "help@example.test";
    s.PackageId = "test.package";
    return s;
}

} // namespace TestSupport
