#pragma once
// Calls into the host application: static methods of the host's classes under
// "com/vellmora/Zestoria", looked up by name and signature at every call. A missing class or
// method is logged and answers the zero value; it never fails the game.

#include <string>

class JniUtils {
  public:
    static constexpr const char* kPackage = "com/vellmora/Zestoria";
    static constexpr const char* kMainClass = "Zestoria";

    // "()V"
    static void callJava(const char* method, const char* className = nullptr);
    // "()I"; 0 when missing.
    static int callJavaBackInt(const char* method, const char* className = nullptr);
    // "(I)Z"; false when missing.
    static bool callJavaWithIntBackBool(const char* method, int value,
                                        const char* className = nullptr);
    // "()Ljava/lang/String;": true and the text in *out when the method exists.
    static bool callJavaBackString(const char* method, const char* className, std::string* out);

    // "com/vellmora/Zestoria/<className>", the main class for null.
    static std::string classPath(const char* className);

    // Hands the game's exported callbacks to the host (done once at start-up).
    static void registerNatives();
};
