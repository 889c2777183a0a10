/*
 * Checks how a template keeps its beats ordered by start and how the container finds, groups and
 * orders templates. Beats are handed over as positions of nodes in an annotation set, so the set
 * has to outlive the template's use of them.
 */
#include "model/TemplateECG.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velt;
using namespace Velt::AnnotationSpecification;

TEST(TemplateECG, BeatsStayInStartOrder) {
    CECGAnnotationSet set;
    auto at = [&](double start, ANNOTATION_TYPE type = AT_BEAT_NORMAL) {
        auto a = set.AddAnnotationOfType(type);
        a->SetStart(start);
        return set.FindNode(a.get());
    };
    CTemplateECG t(1, AT_BEAT_NORMAL);
    const auto b100 = at(100), b200 = at(200), b300 = at(300), b150 = at(150);
    EXPECT_EQ(t.AddBeat(b100), 0u);
    EXPECT_EQ(t.AddBeat(b200), 1u);
    EXPECT_EQ(t.AddBeat(b300), 2u);
    EXPECT_EQ(t.AddBeat(b150), 1u);
    EXPECT_EQ(t.m_nBeatCount, 4);
    // Adding a beat that is already there returns its present index and leaves the count alone:
    // b200 moved from 1 to 2 when b150 went in before it.
    EXPECT_EQ(t.AddBeat(b200), 2u);
    EXPECT_EQ(t.AddBeat(b300), 3u);
    EXPECT_EQ(t.m_nBeatCount, 4);
    EXPECT_THROW(t.AddBeat(at(std::nan(""), AT_BEAT_PVC)), std::runtime_error);
    try {
        // This beat is wrong in both type and start; the message shows that the type is checked
        // first.
        t.AddBeat(at(std::nan(""), AT_BEAT_PVC));
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Beat type do not match template type");
    }
    EXPECT_THROW(t.AddBeat(at(std::nan(""))), std::runtime_error);
    EXPECT_EQ(t.GetAnnotation(1), b150);
    EXPECT_THROW(t.GetAnnotation(4), std::runtime_error);
    EXPECT_EQ(t.RemoveBeat(b150), 1);
    EXPECT_EQ(t.RemoveBeat(b150), -1); // absent: told apart from index 0
    EXPECT_EQ(t.m_nBeatCount, 3);
}

TEST(TemplatesContainer, GroupsAndTypes) {
    CTemplatesContainer c;
    auto add = [&](int number, int type, int count) {
        auto t = std::make_shared<CTemplateECG>(number, type);
        t->m_nBeatCount = count;
        c[unsigned(number)] = t;
    };
    add(1, AT_BEAT_NORMAL, 5);
    add(2, AT_BEAT_NORMAL, 9);
    add(3, AT_BEAT_NORMAL, 5);
    add(7, AT_BEAT_PVC, 2);
    add(9, AT_BEAT_NORMAL, 1);
    std::vector<int> numbers;
    for (auto* t : c.GetTemplatesOfGroup(AT_BEAT_NORMAL))
        numbers.push_back(t->m_nTemplateNumber);
    // The fullest template comes first, and of equal counts the higher number: 9 beats (2), 5
    // beats (3, then 1), 1 beat (9).
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 1, 9}));
    EXPECT_EQ(c.GetTemplateTypes(), (std::vector<int>{AT_BEAT_NORMAL, AT_BEAT_PVC}));
    // Positions count the stored templates in order of number, 1, 2, 3, 7, 9, so position 3 is
    // number 7. An unknown position throws, an unknown number gives null.
    EXPECT_EQ(c.GetTemplateByPos(3)->m_nTemplateNumber, 7);
    EXPECT_THROW(c.GetTemplateByPos(5), std::runtime_error);
    EXPECT_EQ(c.GetTemplate(4), nullptr);
    EXPECT_EQ(c.GetTemplate(-1), nullptr);
    EXPECT_NE(c.GetTemplate(9), nullptr);
}
