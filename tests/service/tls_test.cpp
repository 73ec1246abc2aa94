/*
 * Starts a service with a certificate made on the spot and checks both sides of TLS: a client that
 * trusts this certificate can register a player, while a client speaking plain HTTP gets no 200. A
 * second test names certificate files that do not exist and expects exit code 1 with a message
 * about the certificate. Only the first test needs the openssl tool, and it is skipped when no
 * certificate could be made.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "service_api.h"

namespace glimmerfen::testing {
namespace {

// A self-signed certificate for 127.0.0.1, made with the openssl tool.
bool make_certificate(const std::filesystem::path& dir) {
    // A verifying client compares the host it dialled with the certificate, so the address stands
    // in subjectAltName as an IP entry. The single quotes keep a folder name with spaces in one
    // argument.
    std::string command =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        (dir / "key.pem").string() + "' -out '" + (dir / "cert.pem").string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(TlsTest, ServesHttpsWithTheGivenCertificate) {
    temp_dir dir;
    if (!make_certificate(dir.path())) {
        GTEST_SKIP() << "the openssl tool is not available";
    }
    service_process service(dir.path() / "data", {"--tls-cert", (dir.path() / "cert.pem").string(),
                                                  "--tls-key", (dir.path() / "key.pem").string()});
    EXPECT_NE(service.standard_output().find("listening on https://127.0.0.1:" +
                                             std::to_string(service.port())),
              std::string::npos);

    // A self-signed certificate is its own issuer, so the same file serves as the CA this client
    // checks against.
    httplib::SSLClient verified("127.0.0.1", service.port());
    verified.set_ca_cert_path((dir.path() / "cert.pem").c_str());
    verified.enable_server_certificate_verification(true);
    // As generous as the other tests' clients: a registration hashes a password, which a busy
    // machine can take seconds over.
    verified.set_connection_timeout(5);
    verified.set_read_timeout(20);
    auto answer = verified.Post(
        "/prod/auth/register",
        json{{"email", "wren@example.com"}, {"password", GOOD_PASSWORD}, {"username", "Wren"}}
            .dump(),
        "application/json");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(json::parse(answer->body)["success"], true);

    // A dropped connection leaves no response at all, so that counts as a refusal just like a
    // status other than 200.
    httplib::Client plain("127.0.0.1", service.port());
    plain.set_read_timeout(5);
    auto refused = plain.Get("/prod/save?userId=x");
    EXPECT_TRUE(!refused || refused->status != 200) << "plain HTTP is not served";
}

TEST(TlsTest, AnUnreadableCertificateStopsTheStart) {
    temp_dir dir;
    std::string output;
    EXPECT_EQ(run_service_command({"--data-dir", (dir.path() / "data").string(), "--tls-cert",
                                   (dir.path() / "missing.pem").string(), "--tls-key",
                                   (dir.path() / "missing.key").string()},
                                  &output),
              1);
    EXPECT_NE(output.find("TLS certificate"), std::string::npos) << output;
}

}  // namespace
}  // namespace glimmerfen::testing
