#include "util/ComTeskSysConfig.h"

#include <gtest/gtest.h>

#include <map>

#include "support/CaptureStream.h"

namespace {

// A configuration store with fixed contents.
class FixedSource : public SysConfigSource {
public:
    plist::Dict store, prefs;
    plist::Value dynamicStoreValue(const std::string& key) override {
        auto it = store.find(key);
        return it == store.end() ? plist::Value() : it->second;
    }
    plist::Value preferencesValue(const std::string& root) override {
        auto it = prefs.find(root);
        return it == prefs.end() ? plist::Value() : it->second;
    }
};

std::shared_ptr<EnvironmentSysConfigSource> environment(std::map<std::string, std::string> vars) {
    return std::make_shared<EnvironmentSysConfigSource>(
        [vars](const std::string& name) -> std::optional<std::string> {
            auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        });
}

plist::Value proxyFrom(std::map<std::string, std::string> vars) {
    ComTeskSysConfig config(environment(std::move(vars)));
    EXPECT_TRUE(config.createSession(ComTeskSysConfig::kDynamicStoreSession));
    return config.currentProxy();
}

}  // namespace

TEST(ComTeskSysConfig, CurrentProxyFollowsTheStoreDictionary) {
    auto source = std::make_shared<FixedSource>();
    ComTeskSysConfig config(source);
    source->store["State:/Network/Global/Proxies"] =
        plist::Dict{{"HTTPEnable", 1}, {"HTTPProxy", "proxy"}, {"HTTPPort", 8080}};
    EXPECT_TRUE(config.currentProxy().isNone());  // no session yet
    ASSERT_TRUE(config.createSession(1));
    EXPECT_EQ(config.currentProxy(), plist::Value(plist::Array{"proxy", 8080}));

    source->store["State:/Network/Global/Proxies"] = plist::Dict{{"HTTPEnable", 1}, {"HTTPProxy", "proxy"}};
    EXPECT_EQ(config.currentProxy(), plist::Value(plist::Array{"proxy"}));
    source->store["State:/Network/Global/Proxies"] =
        plist::Dict{{"HTTPEnable", 0}, {"HTTPProxy", "proxy"}, {"HTTPPort", 8080}};
    EXPECT_TRUE(config.currentProxy().isNone());
    source->store["State:/Network/Global/Proxies"] = plist::Dict{{"HTTPProxy", "proxy"}};
    EXPECT_TRUE(config.currentProxy().isNone());
    source->store["State:/Network/Global/Proxies"] = plist::Dict{{"HTTPEnable", 1}, {"HTTPPort", 8080}};
    EXPECT_TRUE(config.currentProxy().isNone());

    config.closeSession(1);
    EXPECT_TRUE(config.getDynStoreValueFor(std::nullopt, "State:/Network/Global/Proxies").isNone());
    EXPECT_FALSE(config.createSession(2));
}

TEST(ComTeskSysConfig, WalksPathsThroughNestedDictionaries) {
    plist::Value tree = plist::Dict{{"a", plist::Dict{{"b", 1}}}};
    EXPECT_EQ(ComTeskSysConfig::getBottomElement(std::string("a/b"), tree).asInt(), 1);
    EXPECT_EQ(ComTeskSysConfig::getBottomElement(std::nullopt, tree), tree);
    EXPECT_TRUE(ComTeskSysConfig::getBottomElement(std::string("a/c"), tree).isNone());
    {
        CaptureStderr err;
        EXPECT_EQ(ComTeskSysConfig::getBottomElement(std::string("a/b"), plist::Dict{{"a", 5}}).asInt(), 5);
        EXPECT_EQ(err.text(), "Trying to look up b but we don't have a dictionary!\n");
    }

    std::string first;
    std::optional<std::string> rest;
    ComTeskSysConfig::splitStringAtSlash("x/y/z", first, rest);
    EXPECT_EQ(first, "x");
    EXPECT_EQ(rest, "y/z");
    ComTeskSysConfig::splitStringAtSlash("x", first, rest);
    EXPECT_EQ(first, "x");
    EXPECT_FALSE(rest.has_value());

    auto source = std::make_shared<FixedSource>();
    source->prefs["Sets"] = plist::Dict{{"one", plist::Dict{{"name", "Home"}}}};
    source->store["State:/Network/Global/Proxies"] = plist::Dict{{"HTTPPort", 3128}};
    ComTeskSysConfig config(source);
    EXPECT_TRUE(config.getPrefValueFor(std::string("one/name"), std::string("Sets")).isNone());  // no session
    ASSERT_TRUE(config.createSession(0));
    ASSERT_TRUE(config.createSession(1));
    EXPECT_EQ(config.getPrefValueFor(std::string("one/name"), std::string("Sets")).asString(), "Home");
    EXPECT_EQ(config.getPrefValueFor(std::string("/Sets/one/name"), std::nullopt).asString(), "Home");
    EXPECT_TRUE(config.getPrefValueFor(std::string("/Sets"), std::nullopt).isDict());
    EXPECT_EQ(config.getDynStoreValueFor(std::string("HTTPPort"), "State:/Network/Global/Proxies").asInt(), 3128);
    EXPECT_TRUE(config.getDynStoreValueFor(std::nullopt, "State:/Other").isNone());
    for (const char* bad : {"x", "/"}) {
        CaptureStderr err;
        EXPECT_TRUE(config.getPrefValueFor(std::string(bad), std::nullopt).isNone());
        EXPECT_EQ(err.text(), std::string("Invalid string to lookup for null root: ") + bad + "\n");
    }
}

TEST(ComTeskSysConfig, ReadsTheLinuxProxyEnvironment) {
    using A = plist::Array;
    EXPECT_EQ(proxyFrom({{"http_proxy", "http://proxy:8080/"}}), plist::Value(A{"proxy", 8080}));
    EXPECT_EQ(proxyFrom({{"HTTP_PROXY", "127.0.0.1:3128"}}), plist::Value(A{"127.0.0.1", 3128}));
    EXPECT_EQ(proxyFrom({{"http_proxy", " proxy.example.net "}}), plist::Value(A{"proxy.example.net"}));
    EXPECT_EQ(proxyFrom({{"http_proxy", "HTTP://user:secret@proxy:80"}}), plist::Value(A{"proxy", 80}));
    EXPECT_EQ(proxyFrom({{"http_proxy", "http://[::1]:8080"}}), plist::Value(A{"::1", 8080}));
    // The lower-case name wins, even set empty.
    EXPECT_EQ(proxyFrom({{"http_proxy", "a:1"}, {"HTTP_PROXY", "b:2"}}), plist::Value(A{"a", 1}));
    EXPECT_TRUE(proxyFrom({{"http_proxy", ""}, {"HTTP_PROXY", "b:2"}}).isNone());
    EXPECT_TRUE(proxyFrom({}).isNone());

    // Settings that cannot be used give a direct connection and one log line.
    CaptureStderr err;
    EXPECT_TRUE(proxyFrom({{"http_proxy", "socks5://proxy:1080"}}).isNone());
    EXPECT_TRUE(proxyFrom({{"http_proxy", "socks5://proxy:1080"}}).isNone());
    EXPECT_TRUE(proxyFrom({{"http_proxy", "proxy:99999"}}).isNone());
    EXPECT_TRUE(proxyFrom({{"http_proxy", "proxy:80x"}}).isNone());
    EXPECT_TRUE(proxyFrom({{"http_proxy", "http://"}}).isNone());
    EXPECT_TRUE(proxyFrom({{"http_proxy", "evil\r\nHost: x:80"}}).isNone());
    std::string log = err.text();
    EXPECT_EQ(log.find("socks5"), log.rfind("socks5"));  // logged once
    EXPECT_NE(log.find("99999"), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST(ComTeskSysConfig, NoProxyNamesHostsThatConnectDirectly) {
    ComTeskSysConfig config(environment({{"http_proxy", "proxy:8080"}, {"no_proxy", "localhost, .Example.com,10.0.0.1:80"}}));
    ASSERT_TRUE(config.createSession(1));
    EXPECT_EQ(config.currentProxyForHost("www.weather.gov"), plist::Value(plist::Array{"proxy", 8080}));
    for (const char* direct : {"localhost", "example.com", "radar.example.com", "RADAR.EXAMPLE.COM.", "10.0.0.1",
                               "localhost:8080"}) {
        EXPECT_TRUE(config.currentProxyForHost(direct).isNone()) << direct;
    }
    for (const char* proxied : {"badexample.com", "example.com.evil.net", "10.0.0.10", ""}) {
        EXPECT_FALSE(config.currentProxyForHost(proxied).isNone()) << proxied;
    }
    // The host-blind question still answers the proxy.
    EXPECT_FALSE(config.currentProxy().isNone());

    EXPECT_TRUE(proxyFrom({{"http_proxy", "proxy:8080"}, {"NO_PROXY", "*"}}).isNone());
}
