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
#include <utility>
#include <vector>

#include "app/binding_codec.hpp"
#include "core/result.hpp"

namespace velmora {

class App;

class Bindings {
public:
    using Handler = std::function<Result<nlohmann::json>(const nlohmann::json& args)>;

    // Registers every bound operation of `app`'s areas; `app` must outlive the table.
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
    // Every bound operation with its signature in the page's types, sorted by name.
    std::vector<std::pair<std::string, binding::Signature>> signatures() const;

    // Adds or replaces an operation: a member function of one of the app's
    // areas (`area` outlives the table), or a callable whose first parameter
    // is App&. The remaining parameters drive decoding.
    template <typename Area, typename R, typename... P>
    void bind(std::string name, Area& area, R (Area::*operation)(P...)) {
        add(std::move(name), memberHandler<R, P...>(&area, operation), binding::signatureOf<R, P...>());
    }
    template <typename Area, typename R, typename... P>
    void bind(std::string name, Area& area, R (Area::*operation)(P...) const) {
        add(std::move(name), memberHandler<R, P...>(&area, operation), binding::signatureOf<R, P...>());
    }
    template <typename F>
        requires(!std::is_member_function_pointer_v<F>)
    void bind(std::string name, F operation) {
        add(std::move(name), callableHandler(std::move(operation)), binding::CallableTraits<F>::signature());
    }
    // A callable that answers JSON it encoded itself declares the answer's
    // TypeScript type (for example "R.AccountData").
    template <typename F>
    void bind(std::string name, std::string answerType, F operation) {
        add(std::move(name), callableHandler(std::move(operation)),
            binding::CallableTraits<F>::signature(std::move(answerType)));
    }

private:
    struct Operation {
        Handler handler;
        binding::Signature signature;
    };

    template <typename R, typename... P, typename Area, typename M>
    Handler memberHandler(Area* area, M operation) {
        return binding::makeHandler<R, P...>([area, operation](auto&&... a) -> R {
            return (area->*operation)(std::forward<decltype(a)>(a)...);
        });
    }
    template <typename F>
    Handler callableHandler(F operation) {
        return binding::CallableTraits<F>::handler(
            [app = &app_, operation = std::move(operation)](auto&&... a) {
                return operation(*app, std::forward<decltype(a)>(a)...);
            });
    }
    void add(std::string name, Handler handler, binding::Signature signature);

    App& app_;
    std::map<std::string, Operation, std::less<>> table_;
};

}  // namespace velmora
