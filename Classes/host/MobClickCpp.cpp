/*
 * Translates plain C arguments into calls on the zs::Analytics singleton. Session, background,
 * foreground and frame calls are passed straight on, while level, use and bonus calls become named
 * records of key and value pairs.
 */
#include "Classes/host/MobClickCpp.h"

#include "services/analytics/Analytics.h"

namespace umeng {

namespace {

zs::Analytics* analytics() {
    return zs::Analytics::getInstance();
}

// Building a std::string from null is undefined, so null text becomes empty here.
std::string text(const char* s) {
    return s ? s : "";
}

}  // namespace

void MobClickCpp::doNotCallItFromYourCode(const char* appKey, const char* channelId) {
    analytics()->startSession(text(appKey), text(channelId));
}

void MobClickCpp::applicationDidEnterBackground() {
    analytics()->enterBackground();
}

void MobClickCpp::applicationWillEnterForeground() {
    analytics()->enterForeground();
}

void MobClickCpp::startLevel(const char* level) {
    // Level "12" is recorded as quoted text, not as a number.
    analytics()->record("startLevel", {{"level", zs::Analytics::quote(text(level))}});
}

void MobClickCpp::finishLevel(const char* level) {
    analytics()->record("finishLevel", {{"level", zs::Analytics::quote(text(level))}});
}

void MobClickCpp::failLevel(const char* level) {
    analytics()->record("failLevel", {{"level", zs::Analytics::quote(text(level))}});
}

void MobClickCpp::use(const char* item, int amount, double price) {
    // The price is not multiplied out: 3 items at 50 are recorded as amount 3 and price 50, not
    // 150.
    analytics()->record("use", {{"item", zs::Analytics::quote(text(item))},
                                {"amount", zs::Analytics::number(amount)},
                                {"price", zs::Analytics::number(price)}});
}

void MobClickCpp::bonus(double coins, int source) {
    analytics()->record("bonus", {{"coins", zs::Analytics::number(coins)},
                                  {"source", zs::Analytics::number(source)}});
}

void MobClickCpp::mainloop(float dt) {
    analytics()->mainloop(dt);
}

}  // namespace umeng
