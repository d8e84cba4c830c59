#include "http/url.h"

#include <gtest/gtest.h>
#include <ostream>

#include "util/error.h"

namespace torvane {
namespace {

struct ResolveCase {
    const char* name;
    Location current;
    std::string url;
    std::string scheme, host, port, target;
};

void PrintTo(const ResolveCase& c, std::ostream* os)
{
    *os << c.name;
}

Location at(std::string scheme, std::string host, std::string port, std::string directory)
{
    Location l;
    l.scheme = std::move(scheme);
    l.host = std::move(host);
    l.port = std::move(port);
    l.directory = std::move(directory);
    return l;
}

class ResolveUrlTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveUrlTest, Resolves)
{
    const auto& c = GetParam();
    const Location next = resolveUrl(c.url, c.current);
    EXPECT_EQ(next.scheme, c.scheme);
    EXPECT_EQ(next.host, c.host);
    EXPECT_EQ(next.port, c.port);
    EXPECT_EQ(next.requestTarget(), c.target);
}

const Location kFresh;
const Location kForm = at("http", "example.org", "80", "/cgi-bin/");

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveUrlTest,
    ::testing::Values(
        ResolveCase{"Absolute", kFresh, "http://example.org/cgi-bin/form", "http", "example.org", "80", "/cgi-bin/form"},
        ResolveCase{"NothingAfterHost", kFresh, "http://example.org", "http", "example.org", "80", "/"},
        ResolveCase{"HttpsDefaultPort", kFresh, "https://example.org/a", "https", "example.org", "443", "/a"},
        ResolveCase{"ExplicitPort", kFresh, "http://example.org:8080/a", "http", "example.org", "8080", "/a"},
        ResolveCase{"UserPartNotInHost", kFresh, "http://ann:secret@example.org/a", "http", "example.org", "80", "/a"},
        ResolveCase{"Backslashes", kFresh, "http:\\\\example.org\\dir\\page", "http", "example.org", "80", "/dir/page"},
        ResolveCase{"QueryKept", kFresh, "http://h/a/b.cgi?x=1/2&y=3", "http", "h", "80", "/a/b.cgi?x=1/2&y=3"},
        ResolveCase{"EqualsStartsQuery", kFresh, "http://h/a/b.cgi=1/2", "http", "h", "80", "/a/b.cgi=1/2"},
        ResolveCase{"FragmentOffDocument", kFresh, "http://h/a/page.html#top", "http", "h", "80", "/a/page.html"},
        ResolveCase{"FragmentOffQuery", kFresh, "http://h/a/?q=1#top", "http", "h", "80", "/a/?q=1"},
        ResolveCase{"RootRelative", kForm, "/done.html", "http", "example.org", "80", "/done.html"},
        ResolveCase{"DirectoryRelative", kForm, "thanks.html", "http", "example.org", "80", "/cgi-bin/thanks.html"},
        ResolveCase{"DotDot", kForm, "../x/y.html", "http", "example.org", "80", "/x/y.html"},
        ResolveCase{"DoubledSlashes", kForm, "a//b/c.html", "http", "example.org", "80", "/cgi-bin/a/b/c.html"},
        ResolveCase{"RelativeAfterHttpsStaysOnTls", at("https", "h", "443", "/s/"), "/done.html", "https", "h", "443",
                    "/done.html"},
        ResolveCase{"RelativeKeepsAnOddPort", at("https", "h", "8443", "/s/"), "done.html", "https", "h", "8443",
                    "/s/done.html"},
        ResolveCase{"OtherHostWithoutPortTakesTheSchemesPort", at("http", "a", "8080", "/"), "http://b/x", "http", "b",
                    "80", "/x"},
        ResolveCase{"HttpsWithoutPortAfterAnOddPort", at("http", "a", "8080", "/"), "https://a/x", "https", "a", "443",
                    "/x"},
        ResolveCase{"SchemeRelativeKeepsTheScheme", at("https", "a", "8443", "/s/"), "//b:9000/x?y=1", "https", "b",
                    "9000", "/x?y=1"},
        ResolveCase{"SchemeRelativeWithoutPort", at("https", "a", "8443", "/s/"), "//b/x", "https", "b", "443", "/x"},
        ResolveCase{"FirstRelativeUrlIsHttp", kFresh, "/x", "http", "", "80", "/x"},
        ResolveCase{"NonNumericCurrentPortDefaults", at("http", "a", "", "/"), "https://b/x", "https", "b", "443", "/x"},
        ResolveCase{"CurrentPortBeyond64BitsIsNoNumber", at("http", "a", "18446744073709559696", "/"), "http://b/x",
                    "http", "b", "80", "/x"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    Location current;
    std::string url;
    std::string message;
};

void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResolveUrlFailTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(ResolveUrlFailTest, Fails)
{
    try {
        resolveUrl(GetParam().url, GetParam().current);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveUrlFailTest,
    ::testing::Values(FailCase{"OtherSchemeNoPort", kFresh, "ftp://h/x", ""},
                      FailCase{"PortNotANumber", kFresh, "http://h:8o/x", "'8o' is not a valid integer value"},
                      // 2^32 + 80 and 2^64 + 8080: a conversion that wraps round would take 80 and 8080.
                      FailCase{"PortBeyond32Bits", kFresh, "http://h:4294967376/x",
                               "'4294967376' is not a valid integer value"},
                      FailCase{"PortBeyond64Bits", kFresh, "http://h:18446744073709559696/x",
                               "'18446744073709559696' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResolveUrl, PlaceAsBrowsersNameIt)
{
    struct Case {
        const char* url;
        const char* origin;
        const char* referer;
    };
    const Case cases[] = {
        {"http://h/a/form.html?x=1#top", "http://h", "http://h/a/form.html?x=1"},
        {"https://ann:pw@h:443/login/", "https://h", "https://h/login/"},
        {"https://h:8443/login/", "https://h:8443", "https://h:8443/login/"},
        {"http://h:443/", "http://h:443", "http://h:443/"},
        {"", "", ""},
        {"ftp://h/x", "", ""},
    };
    for (const Case& c : cases) {
        const FormPage page = formPageOf(c.url);
        EXPECT_EQ(page.origin, c.origin) << c.url;
        EXPECT_EQ(page.referer, c.referer) << c.url;
    }
}

TEST(ResolveUrl, MovingToTlsIsTheSameUrlOverHttps)
{
    const Location from = resolveUrl("http://h/form?x=1", {});
    struct Case {
        const char* to;
        bool moves;
    };
    const Case cases[] = {
        {"https://h/form?x=1", true},   {"https://H/form?x=1", true},   {"https://h:443/form?x=1", true},
        {"https://h/form", false},      {"https://h/other?x=1", false}, {"https://g/form?x=1", false},
        {"https://h:8443/form?x=1", false}, {"http://h/form?x=1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(movesToTls(from, resolveUrl(c.to, from)), c.moves) << c.to;
    EXPECT_FALSE(movesToTls(resolveUrl("http://h:8080/form", {}), resolveUrl("https://h/form", {})));
}

TEST(ResolveUrl, OtherSchemeKeepsAnUnusualPort)
{
    EXPECT_EQ(resolveUrl("ftp://h/x", at("http", "a", "8080", "/")).port, "8080");
}

}  // namespace
}  // namespace torvane
