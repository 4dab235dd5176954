#pragma once
// The one table of operations the page may call by name. Each entry takes the
// call's JSON argument array, decodes it into the operation's parameter types
// (a call whose arguments do not decode fails before the operation runs) and
// answers the operation's result as JSON or its error text. The window bridge
// and the developer server both call through here.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/binding_codec.hpp"
#include "core/result.hpp"

namespace velmora {

class App;

class Bindings {
public:
    using Handler = std::function<Result<nlohmann::json>(const nlohmann::json& args)>;

    // Registers every bound operation of `app`, which must outlive the table.
    explicit Bindings(App& app);

    // Runs operation `name` with `args` (a JSON array). Unknown names, arguments
    // that do not decode and anything the operation throws become errors.
    Result<nlohmann::json> call(std::string_view name, const nlohmann::json& args) const;

    // The same with JSON texts: `argsJson` in, the answer's JSON text out
    // ("null" for an operation without an answer).
    Result<std::string> callJson(std::string_view name, std::string_view argsJson) const;

    bool contains(std::string_view name) const;
    // Every bound name, sorted.
    std::vector<std::string> names() const;

    // Adds or replaces an operation: a member function of App, or a callable
    // whose first parameter is App&. The remaining parameters drive decoding.
    template <typename R, typename... P>
    void bind(std::string name, R (App::*operation)(P...)) {
        table_[std::move(name)] = binding::makeHandler<R, P...>(
            [app = &app_, operation](auto&&... a) -> R { return (app->*operation)(std::forward<decltype(a)>(a)...); });
    }
    template <typename R, typename... P>
    void bind(std::string name, R (App::*operation)(P...) const) {
        table_[std::move(name)] = binding::makeHandler<R, P...>(
            [app = &app_, operation](auto&&... a) -> R { return (app->*operation)(std::forward<decltype(a)>(a)...); });
    }
    template <typename F>
        requires(!std::is_member_function_pointer_v<F>)
    void bind(std::string name, F operation) {
        table_[std::move(name)] = binding::CallableTraits<F>::handler(
            [app = &app_, operation](auto&&... a) { return operation(*app, std::forward<decltype(a)>(a)...); });
    }

private:
    App& app_;
    std::map<std::string, Handler, std::less<>> table_;
};

}  // namespace velmora
