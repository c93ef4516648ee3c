/*
 * Carries typed calls to the host by name. The callJava functions each build a class path, pass a
 * fixed signature to callHost() and unpack the HostValue that comes back. An answer is used only
 * when the call succeeded and its kind matches, so a missing method and a wrongly typed answer
 * look the same to the caller.
 */
#include "Classes/host/JniUtils.h"

#include <cstdio>

#include "Classes/host/HostCallbacks.h"
#include "engine/base/Log.h"
#include "services/host/HostRegistry.h"

namespace {

// Looks the method up and calls it; false when it does not exist.
bool callHost(const std::string& path, const char* method, const char* signature,
              const std::vector<zs::HostValue>& args, zs::HostValue* result) {
    zs::HostRegistry* host = zs::HostRegistry::getInstance();
    // A std::string must not be built from a null pointer, so a null method becomes an empty name.
    std::string name = method ? method : "";
    if (!host->has(path, name, signature)) {
        ZLOG("jni->%s/callJni:此函数不存在%s", path.c_str(), name.c_str());
        // The registry records the attempt as a missing call.
        host->invoke(path, name, signature, args, nullptr);
        // False whatever the recorded attempt returned, so callers keep their default.
        return false;
    }
    ZLOG("jni->%s/callJni:此函数存在%s", path.c_str(), name.c_str());
    return host->invoke(path, name, signature, args, result);
}

}  // namespace

std::string JniUtils::classPath(const char* className) {
    // A path longer than 255 characters is cut off, not written past the buffer. "Utils" gives
    // "com/vellmora/Zestoria/Utils", and null gives "com/vellmora/Zestoria/Zestoria".
    char path[256];
    std::snprintf(path, sizeof path, "%s/%s", kPackage, className ? className : kMainClass);
    return path;
}

void JniUtils::callJava(const char* method, const char* className) {
    callHost(classPath(className), method, "()V", {}, nullptr);
    ZLOG("jni-java函数执行完毕");
}

int JniUtils::callJavaBackInt(const char* method, const char* className) {
    zs::HostValue result;
    int value = 0;
    if (callHost(classPath(className), method, "()I", {}, &result)) {
        // The caller cannot tell a real 0 from a missing method or a wrong kind.
        value = result.kind == zs::HostValue::Kind::Int ? result.i : 0;
        ZLOG("返回值为%d", value);
    }
    ZLOG("jni-java函数执行完毕");
    return value;
}

bool JniUtils::callJavaWithIntBackBool(const char* method, int value, const char* className) {
    std::string path = classPath(className);
    ZLOG("callJavaWithIntBackBool %s", path.c_str());
    zs::HostValue result;
    bool answer = false;
    if (callHost(path, method, "(I)Z", {zs::HostValue::ofInt(value)}, &result)) {
        // The kind is tested before the flag is read, so an answer of another kind counts as
        // false.
        answer = result.kind == zs::HostValue::Kind::Bool && result.b;
        ZLOG("返回值为%d", answer ? 1 : 0);
    }
    ZLOG("jni-java函数执行完毕");
    return answer;
}

bool JniUtils::callJavaBackString(const char* method, const char* className, std::string* out) {
    zs::HostValue result;
    bool found = callHost(classPath(className), method, "()Ljava/lang/String;", {}, &result) &&
                 result.kind == zs::HostValue::Kind::String;
    // On failure *out keeps its old content, and a null out merely asks whether the call works.
    if (found && out) *out = result.s;
    ZLOG("jni-java函数执行完毕");
    return found;
}

// Collects the exported functions as plain pointers and registers them as one set.
void JniUtils::registerNatives() {
    zs::HostNatives natives;
    natives.completeRewardVideo = &Java_com_vellmora_Zestoria_Zestoria_completeRewardVideo;
    natives.checkNeedBanner = &Java_com_vellmora_Zestoria_Zestoria_checkNeedBanner;
    natives.completeRateChoice = &Java_com_vellmora_Zestoria_Zestoria_completeRateChoice;
    zs::HostRegistry::getInstance()->registerNatives(natives);
}
