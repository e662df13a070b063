#pragma once
// The contacts column's search tests: the details pane's fixture with a
// fresh contacts column shown (its search section wired, its model's search
// block set), users stored for the searches (张三 "zhangsan", 张伟
// "zhangwei", 李四 "lisi"), the clipboard emptied.

#include <QClipboard>
#include <QGuiApplication>

#include <memory>
#include <string>
#include <vector>

#include "contactinfo_fixture.h"
#include "orb/contacts/organizationmodel.h"

namespace orgsearchtest {

class OrgSearchGuiTest : public contactinfotest::ContactInfoGuiTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(contactinfotest::ContactInfoGuiTest::SetUp());
    QGuiApplication::clipboard()->clear();
    std::vector<orb::OrganizationUserData> users;
    struct Person {
      const char* jid;
      const char* name;
      const char* pinyin;
      const char* initials;
      uint64_t state;
    } people[] = {{"zhangsan@orb.test", "张三", "zhangsan", "zs", 2},
                  {"zhangwei@orb.test", "张伟", "zhangwei", "zw", 6},
                  {"lisi@orb.test", "李四", "lisi", "ls", 2}};
    for (const Person& p : people) {
      auto u = User(p.jid, p.name, users.size() + 1, "G");
      u.sortNamePinyin = p.pinyin;
      u.sortNamePinyinHead = p.initials;
      u.e164 = "0512" + std::to_string(users.size() + 100);
      u.state = p.state;
      u.defaultField = "研发部";
      users.push_back(u);
    }
    StoreUsers(users);
    column = orbui::OrbViewController::newInstance<orbui::OrganizationViewController>();
    column->installSearchSection();
    column->setSearchModelCallback();
    column->resize(304, 593);
    column->show();
    details()->show();
    drain();
  }
  void TearDown() override {
    column->clearSearchResultWhenLogout();
    column->hide();
    QGuiApplication::clipboard()->clear();
    drain();
    contactinfotest::ContactInfoGuiTest::TearDown();
  }
  orbui::ContactInfoViewController* details() const { return pane; }

  orbui::OrganizationViewController* column = nullptr;
};

}  // namespace orgsearchtest
