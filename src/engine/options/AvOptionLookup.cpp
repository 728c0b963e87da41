#include "engine/options/AvOptionLookup.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

namespace orbisk {

namespace {

const AVOption* FindOwnOption(const AVClass* cls, const std::string& name) {
    const AVClass* const* fakeObject = &cls;
    for (const AVOption* o = av_opt_next(fakeObject, nullptr); o; o = av_opt_next(fakeObject, o)) {
        if (o->type == AV_OPT_TYPE_CONST || o->flags == 0) continue;
        if (name == o->name) return o;
    }
    return nullptr;
}

void CollectDefinitions(const AVClass* cls, const std::string& name, bool withChildren,
                        std::set<const AVClass*>& visited, std::vector<OptionDefinition>& found) {
    if (!cls || !visited.insert(cls).second) return;
    // Children first: that is the order av_opt_find searches in, so the first
    // definition found is the one FFmpeg would report.
    if (withChildren) {
        void* iter = nullptr;
        while (const AVClass* child = av_opt_child_class_iterate(cls, &iter))
            CollectDefinitions(child, name, true, visited, found);
    }
    if (const AVOption* o = FindOwnOption(cls, name)) found.push_back({cls, o});
}

// An object shaped like any FFmpeg context: an AVClass pointer first, then the
// storage the one copied option points at.
struct ScratchObject {
    const AVClass* cls = nullptr;
    int logLevelOffset = 100;  // quiet: the caller reports a refusal (av_log keeps level & 0xff)
    alignas(std::max_align_t) unsigned char storage[128] = {};
};

}  // namespace

std::vector<OptionDefinition> FindOptionDefinitions(const AVClass* cls, const std::string& name, bool withChildren) {
    std::vector<OptionDefinition> found;
    if (name.empty()) return found;
    std::set<const AVClass*> visited;
    CollectDefinitions(cls, name, withChildren, visited, found);
    return found;
}

int CheckOptionValue(const OptionDefinition& definition, const std::string& value) {
    if (!definition.owner || !definition.option) return AVERROR_OPTION_NOT_FOUND;

    // The option itself, moved onto the scratch storage, plus the named
    // constants of its unit so that words such as "experimental" resolve.
    std::vector<AVOption> table;
    AVOption own = *definition.option;
    own.offset = static_cast<int>(offsetof(ScratchObject, storage));
    table.push_back(own);
    if (own.unit) {
        const AVClass* const* fakeObject = &definition.owner;
        for (const AVOption* o = av_opt_next(fakeObject, nullptr); o; o = av_opt_next(fakeObject, o)) {
            if (o->type == AV_OPT_TYPE_CONST && o->unit && std::strcmp(o->unit, own.unit) == 0) table.push_back(*o);
        }
    }
    table.push_back(AVOption{});

    AVClass scratchClass{};
    scratchClass.class_name = definition.owner->class_name;
    scratchClass.item_name = av_default_item_name;
    scratchClass.option = table.data();
    scratchClass.version = LIBAVUTIL_VERSION_INT;
    scratchClass.log_level_offset_offset = static_cast<int>(offsetof(ScratchObject, logLevelOffset));

    ScratchObject object;
    object.cls = &scratchClass;
    const int result = av_opt_set(&object, own.name, value.c_str(), 0);
    av_opt_free(&object);
    return result;
}

int CheckOptionValue(const std::vector<OptionDefinition>& definitions, const std::string& value) {
    // Word-typed definitions first: they take any text, and trying a number-typed
    // one first would make FFmpeg's expression reader print a complaint about a
    // value that is fine ("-preset veryfast" is no number for libsvtav1).
    std::vector<OptionDefinition> ordered(definitions);
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const OptionDefinition& d) { return d.option->type == AV_OPT_TYPE_STRING; });
    int firstRefusal = AVERROR_OPTION_NOT_FOUND;
    for (const OptionDefinition& definition : ordered) {
        const int result = CheckOptionValue(definition, value);
        if (result >= 0) return 0;
        if (firstRefusal == AVERROR_OPTION_NOT_FOUND) firstRefusal = result;
    }
    return firstRefusal;
}

}  // namespace orbisk
