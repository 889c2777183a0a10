#pragma once
// A getter and a setter named after one key of a keyed options class: Get<Key>() and Set<Key>(value).

#define VELT_SORDEL_OPTION(Key)                                                                                        \
    std::int32_t Get##Key() const {                                                                                    \
        return GetOption(#Key);                                                                                        \
    }                                                                                                                  \
    void Set##Key(std::int32_t value) {                                                                                \
        SetOption(#Key, value);                                                                                        \
    }
