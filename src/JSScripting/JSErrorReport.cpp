// The message is logged as an error; when the report names a file, a second line gives the place.
#include "JSScripting/JSErrorReport.h"
#include "Engine/Log.h"
#include "JSScripting/JSScripting.h"
#include <js/ErrorReport.h>
#include <js/Exception.h>

namespace {
void LogReport(JSContext* cx, const JS::ExceptionStack& exception) {
    JS::ErrorReportBuilder builder(cx);
    // WithSideEffects lets the builder run script to turn the thrown value into a string. If that
    // fails, the new exception is cleared and a generic line is logged.
    if (!builder.init(cx, exception, JS::ErrorReportBuilder::WithSideEffects)) {
        JS_ClearPendingException(cx);
        Ferrox3D::LogError("%s", "uncaught exception (no report available)");
        return;
    }
    const JSErrorReport* report = builder.report();
    // The stringified thrown value is preferred, and the report's own message is used when there
    // is none.
    const char* message = builder.toStringResult() ? builder.toStringResult().c_str() : report->message().c_str();
    // A warning report logs both its lines at warning level.
    Ferrox3D::eLogType level = report->isWarning() ? Ferrox3D::LOGTYPE_WARN : Ferrox3D::LOGTYPE_ERROR;
    Ferrox3D::LogMessage(level, "%s", message ? message : "uncaught exception");
    if (report->filename)
        Ferrox3D::LogMessage(level, "File: %s Line: %u Column: %u", report->filename, report->lineno,
                             report->column);
}
}  // namespace

void ReportPendingException(JSContext* cx) {
    if (!JS_IsExceptionPending(cx)) {
        Ferrox3D::LogError("%s", "Script terminated by an uncatchable error");
        return;
    }
    JS::ExceptionStack exception(cx);
    // Stealing takes the exception off the context, so it is logged at most once.
    if (!JS::StealPendingExceptionStack(cx, &exception)) {
        JS_ClearPendingException(cx);
        Ferrox3D::LogError("%s", "uncaught exception (lost while reporting)");
        return;
    }
    CJSScripting* pScripting = CJSScripting::FromContext(cx);
    if (pScripting)
        pScripting->CountReportedError();
    // The match is consumed by TakeEchoedError, so a later throw of the same value is logged
    // normally. The echo still counts as a reported error.
    if (pScripting && pScripting->TakeEchoedError(exception.exception()))
        return;  // the failure it echoes has been logged where it happened
    LogReport(cx, exception);
}

void ReportExceptionValue(JSContext* cx, JS::HandleValue value) {
    // The value is not pending on the context; it is reported with a null stack.
    JS::ExceptionStack exception(cx, value, nullptr);
    LogReport(cx, exception);
}
