// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test parameter named by its locale: "zh_CN" becomes "zhxCN", as GoogleTest's names allow
// letters and digits only.

#include <string>

struct LocaleTestName
{
    template <class Info> std::string operator()(const Info &info) const
    {
        std::string name = info.param.locale;
        for (char &c : name)
            if (c == '_')
                c = 'x';
        return name;
    }
};
