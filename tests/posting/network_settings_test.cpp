// The network settings as a run reads them: the proxy forms and curl's environment variables, the
// secrets they resolve and mask, the values refused, and the two warnings of the data check.
#include "posting/network_settings.h"
#include "store/data_module.h"
#include "support/temp_dir.h"
#include "util/error.h"
#include "util/secrets.h"

#include <gtest/gtest.h>

#include <map>

namespace torvane {
namespace {

using Row = std::map<std::string, std::string>;

class MapSource : public SecretSource {
public:
    explicit MapSource(Row values) : m_values(std::move(values)) {}
    std::optional<std::string> secret(const std::string& name) override
    {
        const auto it = m_values.find(name);
        return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

private:
    Row m_values;
};

class NetworkSettingsTest : public ::testing::Test {
protected:
    TableView& settings(const Row& row)
    {
        for (const auto& [name, value] : row)
            data.SettingsTable.setText(name, value);
        data.SettingsTable.post();
        return data.SettingsTable;
    }
    // "host:port user:password" of a proxy, "none" without one.
    static std::string shown(const std::optional<ProxyServer>& p)
    {
        return p ? p->host + ":" + std::to_string(p->port) + " " + p->user + ":" + p->password : "none";
    }

    test::TempDir dir;
    TDataModule1 data{dir.file("torvane.db")};
    MapSource secrets{Row{{"PROXY_PW", "pa:ss"}, {"CERT_PW", "c3rt"}}};
};

TEST_F(NetworkSettingsTest, ProxyFormsAndTheEnvironment)
{
    struct Case {
        const char* name;
        std::string proxy;
        Row environment;
        std::string http, https;
        std::vector<std::string> noProxy;
    };
    const Case cases[] = {
        {"blank", "", {{"http_proxy", "http://p:1"}}, "none", "none", {}},
        {"setting", "http://bob:${PROXY_PW}@proxy.corp:3128", {}, "proxy.corp:3128 bob:pa:ss",
         "proxy.corp:3128 bob:pa:ss", {}},
        {"IPv6 proxy, no user", "http://[fd00::1]:8080/", {}, "[fd00::1]:8080 :", "[fd00::1]:8080 :", {}},
        {"environment as curl reads it", "environment",
         {{"http_proxy", "http://u%40x:p%3Aw@h1:81"}, {"HTTP_PROXY", "ignored:1"}, {"HTTPS_PROXY", "h2"},
          {"NO_PROXY", "localhost, .corp.example"}},
         "h1:81 u@x:p:w", "h2:1080 :", {"localhost", ".corp.example"}},
        {"lower case first", "Environment", {{"https_proxy", "lower:1"}, {"HTTPS_PROXY", "upper:2"}, {"no_proxy", "*"}},
         "none", "lower:1 :", {"*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapSource environment(c.environment);
        const NetworkOptions options = readNetworkOptions(settings({{"Proxy", c.proxy}}), secrets, environment);
        EXPECT_EQ(shown(options.proxy.http), c.http);
        EXPECT_EQ(shown(options.proxy.https), c.https);
        EXPECT_EQ(options.proxy.noProxy, c.noProxy);
    }
}

TEST_F(NetworkSettingsTest, NoProxyNamesHostsAndTheirDomains)
{
    ProxyChoice choice{ProxyServer{"p", 1, {}, {}}, ProxyServer{"p", 2, {}, {}}, {".corp.example", "10.0.0.1", "[::1]"}};
    EXPECT_EQ(proxyFor(choice, "https", "www.corp.example"), nullptr);
    EXPECT_EQ(proxyFor(choice, "http", "CORP.example"), nullptr);
    EXPECT_EQ(proxyFor(choice, "http", "10.0.0.1"), nullptr);
    EXPECT_EQ(proxyFor(choice, "http", "[::1]"), nullptr);
    EXPECT_EQ(proxyFor(choice, "http", "evilcorp.example")->port, 1);
    EXPECT_EQ(proxyFor(choice, "HTTPS", "other.example")->port, 2);
}

TEST_F(NetworkSettingsTest, SecretsAreResolvedAndListedForMasking)
{
    MapSource environment(Row{});
    const NetworkOptions options = readNetworkOptions(
        settings({{"Proxy", "http://bob:${PROXY_PW}@p:1"}, {"ClientCertificatePassword", "${CERT_PW}"},
                  {"TLSVerify", "system"}, {"UseIPv6", "True"}}),
        secrets, environment);
    EXPECT_EQ(options.clientCertificatePassword, "c3rt");
    EXPECT_EQ(options.tlsVerify, "System");
    EXPECT_TRUE(options.everyAddress);
    EXPECT_EQ(proxyCredentials(*options.proxy.http), "Basic Ym9iOnBhOnNz");
    EXPECT_EQ(networkSecrets(options), (std::vector<std::string>{"c3rt", "pa:ss", "Ym9iOnBhOnNz", "pa:ss", "Ym9iOnBhOnNz"}));
    // The store keeps the names only.
    EXPECT_EQ(data.SettingsTable.text("ClientCertificatePassword"), "${CERT_PW}");
}

TEST_F(NetworkSettingsTest, ValuesARunCannotUseAreRefused)
{
    struct Case {
        const char* setting;
        std::string value;
        std::string message;
    };
    const Case cases[] = {
        {"Proxy", "http://bob:plain@p:1",
         "Proxy \"http://bob:plain@p:1\" is not http://[USER[:${NAME}]@]HOST:PORT or environment"},
        {"Proxy", "socks5://p:1", "Proxy \"socks5://p:1\" is not http://[USER[:${NAME}]@]HOST:PORT or environment"},
        {"Proxy", "http://p", "Proxy \"http://p\" is not http://[USER[:${NAME}]@]HOST:PORT or environment"},
        {"ClientCertificatePassword", "secret",
         "ClientCertificatePassword must be written ${NAME}: the password itself is never stored"},
        {"TLSVerify", "sha256//abc", "TLSVerify \"sha256//abc\" is not sha256// followed by the 44 base64 characters "
                                     "of a key pin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        try {
            checkNetworkSetting(c.setting, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    EXPECT_NO_THROW(checkNetworkSetting("TLSVerify", "sha256//" + std::string(43, 'A') + "="));
}

TEST_F(NetworkSettingsTest, CheckNamesUnusableValuesAndWarns)
{
    MapSource none(Row{});
    settings({{"URL", "https://shop.example/form"}, {"LoginURL", "http://shop.example/login"},
              {"LoginData", "user=me\npassword=${PW}"}, {"Proxy", "environment"},
              {"ClientCertificate", dir.file("missing.pem")}});
    EXPECT_EQ(networkProblems(data.SettingsTable, none),
              (std::vector<std::string>{
                  "ClientCertificate: the file \"" + dir.file("missing.pem") + "\" does not exist",
                  "TLSVerify is blank: the password goes to a server whose certificate is not checked",
                  "Proxy is \"environment\" but none of http_proxy, https_proxy, HTTPS_PROXY is set: every request "
                  "goes straight to the server"}));
    MapSource proxied(Row{{"HTTPS_PROXY", "p:1"}});
    settings({{"TLSVerify", "System"}, {"ClientCertificate", ""}});
    EXPECT_TRUE(networkProblems(data.SettingsTable, proxied).empty());
    settings({{"TLSVerify", ""}, {"LoginData", "user=me\npassword=plain"}});
    EXPECT_EQ(tlsVerifyWarning(data.SettingsTable), "");
}

}  // namespace
}  // namespace torvane
