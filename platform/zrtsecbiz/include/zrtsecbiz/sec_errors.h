/*
 * Turns two macro lists into the library's result codes, with the name, number and text of a code
 * kept together in one row. A list produces nothing by itself: the code that expands it passes in
 * a macro taking those three columns, and that macro picks the ones it needs. The enum at the end
 * expands both lists with a macro that adds the common base and drops the text, and a text lookup
 * can expand the same rows for the other column. The static assertions then pin a few resulting
 * values, so that a changed base stops the build.
 */
#pragma once
// The security library's result codes: 0 for success, otherwise 0x8010000
// plus a number. 0x8010001-0x8010072 are the library's own, 0x8010200-
// 0x8010262 those of the peer-verification and strong-authentication
// functions. One list gives the constants and the texts of both ranges
// (ZrtSecBizGetErrorText, SecAuthnGetErrorText); numbers are never reused:
// a code no longer returned stays in the list.
//
// ZRTSEC_LIB_ERRORS(X): X(name, number, text); the texts are short Chinese
// descriptions in UTF-8.
// ZRTSEC_AUTHN_ERRORS(X): X(name, number, text); the texts are GBK (code page
// 936) bytes, as peers and older readers expect them.

#include <cstdint>

// The rows hold only offsets, and this is added once, in the enum. Its low 16 bits are zero, so an
// offset shows up unchanged in the last hex digits: 0x8010000 + 0x06b gives 0x801006b for
// ZRTSEC_ERR_PARAM. The sums stay well below the int32_t maximum of 0x7FFFFFFF, so the codes are
// positive and a caller has to test for != 0, not < 0. It must remain constexpr, because
// enumerator values are constant expressions.
inline constexpr int32_t kZrtSecErrorBase = 0x8010000;

// clang-format off
#define ZRTSEC_LIB_ERRORS(X) \
  X(ZRTSEC_ERR_LOG_INIT, 0x001, "日志初始化失败") \
  X(ZRTSEC_ERR_LOG_HANDLE, 0x002, "获取日志句柄失败") \
  X(ZRTSEC_ERR_PRODUCT_CODE, 0x003, "产品代码错误") \
  X(ZRTSEC_ERR_MEMORY, 0x004, "内存分配失败") \
  X(ZRTSEC_ERR_SSL_MEMORY, 0x005, "SSL库内存分配失败") \
  X(ZRTSEC_ERR_CA_FILE_MISSING, 0x006, "CA文件不存在") \
  X(ZRTSEC_ERR_CA_FILE_OPEN_WRITE, 0x007, "打开CA文件写失败") \
  X(ZRTSEC_ERR_CA_FILE_WRITE, 0x008, "写CA文件失败") \
  X(ZRTSEC_ERR_CA_FILE_OPEN_READ, 0x009, "打开CA文件读失败") \
  X(ZRTSEC_ERR_CA_FILE_READ, 0x00a, "读CA文件失败") \
  X(ZRTSEC_ERR_BUFFER_SHORT, 0x00b, "缓冲区太短") \
  X(ZRTSEC_ERR_SSL_INIT, 0x00c, "SSL库初始化失败") \
  X(ZRTSEC_ERR_ENGINE_LOAD, 0x00d, "加载引擎失败") \
  X(ZRTSEC_ERR_ENGINE_ADD, 0x00e, "添加引擎失败") \
  X(ZRTSEC_ERR_ENGINE_DEFAULT, 0x00f, "设置默认引擎失败") \
  X(ZRTSEC_ERR_ENGINE_INIT, 0x010, "引擎初始化失败") \
  X(ZRTSEC_ERR_ENGINE_ALG_ADD, 0x011, "引擎添加算法失败") \
  X(ZRTSEC_ERR_ENGINE_FREE, 0x012, "释放引擎失败") \
  X(ZRTSEC_ERR_KEY_PARAM, 0x013, "获取密钥参数失败") \
  X(ZRTSEC_ERR_KEYGEN_SETUP, 0x014, "密钥生成准备失败") \
  X(ZRTSEC_ERR_KEYGEN, 0x015, "生成密钥失败") \
  X(ZRTSEC_ERR_KEY_WRITE, 0x016, "写密钥失败") \
  X(ZRTSEC_ERR_KEY_READ, 0x017, "读密钥失败") \
  X(ZRTSEC_ERR_SECKEY_ENGINE, 0x018, "安全密钥引擎未加载") \
  X(ZRTSEC_ERR_SECDEV_ENGINE, 0x019, "安全设备引擎未加载") \
  X(ZRTSEC_ERR_SECKEY_OPEN, 0x01a, "打开安全密钥失败") \
  X(ZRTSEC_ERR_SECDEV_OPEN, 0x01b, "打开安全设备失败") \
  X(ZRTSEC_ERR_SECKEY_CLOSE, 0x01c, "关闭安全密钥失败") \
  X(ZRTSEC_ERR_SECDEV_CLOSE, 0x01d, "关闭安全设备失败") \
  X(ZRTSEC_ERR_KEY_AUTH, 0x01e, "密钥认证失败") \
  X(ZRTSEC_ERR_KEY_STORAGE_OPEN, 0x01f, "打开密钥存储失败") \
  X(ZRTSEC_ERR_PIN_VERIFY, 0x020, "PIN码校验失败") \
  X(ZRTSEC_ERR_KEY_STORAGE_CREATE, 0x021, "创建密钥存储失败") \
  X(ZRTSEC_ERR_KEY_DEVINFO, 0x022, "获取密钥设备信息失败") \
  X(ZRTSEC_ERR_KEY_FILE_OPEN_READ, 0x023, "打开私钥文件读失败") \
  X(ZRTSEC_ERR_KEY_FILE_READ, 0x024, "读私钥文件失败") \
  X(ZRTSEC_ERR_KEY_FILE_OPEN_WRITE, 0x025, "打开私钥文件写失败") \
  X(ZRTSEC_ERR_KEY_FILE_WRITE, 0x026, "写私钥文件失败") \
  X(ZRTSEC_ERR_KEY_TYPE, 0x027, "不支持的密钥类型") \
  X(ZRTSEC_ERR_PUBKEY_MISMATCH, 0x028, "公钥与私钥文件不匹配") \
  X(ZRTSEC_ERR_KEY_DATA_READ, 0x029, "读私钥数据失败") \
  X(ZRTSEC_ERR_KEY_DATA_WRITE, 0x02a, "写私钥数据失败") \
  X(ZRTSEC_ERR_TLS_CONTAINER, 0x02c, "打开TLS容器失败") \
  X(ZRTSEC_ERR_CERT_FILE_OPEN_READ, 0x02d, "打开证书文件读失败") \
  X(ZRTSEC_ERR_CERT_FILE_READ, 0x02e, "读证书文件失败") \
  X(ZRTSEC_ERR_CERT_FILE_OPEN_WRITE, 0x02f, "打开证书文件写失败") \
  X(ZRTSEC_ERR_CERT_FILE_WRITE, 0x030, "写证书文件失败") \
  X(ZRTSEC_ERR_CERT_DATA_READ, 0x031, "读证书数据失败") \
  X(ZRTSEC_ERR_CERT_DATA_WRITE, 0x032, "写证书数据失败") \
  X(ZRTSEC_ERR_CERT_IMPORT, 0x033, "导入证书失败") \
  X(ZRTSEC_ERR_CERT_EXPORT, 0x034, "导出证书失败") \
  X(ZRTSEC_ERR_CERT_CONVERT, 0x035, "证书格式转换失败") \
  X(ZRTSEC_ERR_CERT_ITEM, 0x036, "获取证书项失败") \
  X(ZRTSEC_ERR_RAND_GEN, 0x038, "生成随机数失败") \
  X(ZRTSEC_ERR_RAND_SIGN, 0x039, "随机数签名失败") \
  X(ZRTSEC_ERR_RAND_VERIFY, 0x03a, "随机数验签失败") \
  X(ZRTSEC_ERR_CONF_MISSING, 0x03b, "配置文件不存在") \
  X(ZRTSEC_ERR_CONF_READ, 0x03c, "读配置文件失败") \
  X(ZRTSEC_ERR_CONF_KEY, 0x03d, "配置项不存在") \
  X(ZRTSEC_ERR_CONF_FORMAT, 0x03e, "配置格式错误") \
  X(ZRTSEC_ERR_REQ_PUBKEY, 0x03f, "证书请求设置公钥失败") \
  X(ZRTSEC_ERR_REQ_SIGN, 0x040, "证书请求签名失败") \
  X(ZRTSEC_ERR_REQ_WRITE, 0x041, "写证书请求失败") \
  X(ZRTSEC_ERR_KEY_CONVERT, 0x042, "私钥格式转换失败") \
  X(ZRTSEC_ERR_KEY_IMPORT, 0x043, "导入私钥失败") \
  X(ZRTSEC_ERR_KEY_ZONE, 0x044, "密钥区无效") \
  X(ZRTSEC_ERR_FILE_KEY_ZONE, 0x045, "文件型私钥的密钥区无效") \
  X(ZRTSEC_ERR_KEY_EXPORT, 0x046, "导出私钥失败") \
  X(ZRTSEC_ERR_CERT_TOO_LONG, 0x047, "证书太长") \
  X(ZRTSEC_ERR_CERT_EXISTS, 0x048, "证书已存在") \
  X(ZRTSEC_ERR_CERT_FORMAT, 0x049, "证书格式无效") \
  X(ZRTSEC_ERR_CERT_MISSING, 0x04a, "证书不存在") \
  X(ZRTSEC_ERR_TMP_OPEN_WRITE, 0x04b, "打开临时文件写失败") \
  X(ZRTSEC_ERR_TMP_WRITE, 0x04c, "写临时文件失败") \
  X(ZRTSEC_ERR_TMP_OPEN_READ, 0x04d, "打开临时文件读失败") \
  X(ZRTSEC_ERR_TMP_READ, 0x04e, "读临时文件失败") \
  X(ZRTSEC_ERR_KEY_PASSWD_GET, 0x04f, "获取私钥密码失败") \
  X(ZRTSEC_ERR_KEY_PASSWD_SET, 0x050, "设置私钥密码失败") \
  X(ZRTSEC_ERR_KEY_PASSWD_LONG, 0x051, "私钥密码太长") \
  X(ZRTSEC_ERR_CA_CERT_MISSING, 0x052, "CA证书不存在") \
  X(ZRTSEC_ERR_CRL_INVALID, 0x053, "CRL文件无效") \
  X(ZRTSEC_ERR_CRL_OPEN_WRITE, 0x054, "打开CRL文件写失败") \
  X(ZRTSEC_ERR_CRL_WRITE, 0x055, "写CRL文件失败") \
  X(ZRTSEC_ERR_CRL_STATUS, 0x056, "获取CRL文件状态失败") \
  X(ZRTSEC_ERR_AES_PARAM, 0x057, "AES参数错误") \
  X(ZRTSEC_ERR_AES_OP, 0x058, "AES运算失败") \
  X(ZRTSEC_ERR_CRL_DELETE, 0x059, "删除CRL文件失败") \
  X(ZRTSEC_ERR_SIGN_PAIR_TEST, 0x05a, "签名密钥对测试失败") \
  X(ZRTSEC_ERR_ENC_PAIR_TEST, 0x05b, "加密密钥对测试失败") \
  X(ZRTSEC_ERR_PUBENC_TEST, 0x05c, "公钥加密测试失败") \
  X(ZRTSEC_ERR_PRIVDEC_TEST, 0x05d, "私钥解密测试失败") \
  X(ZRTSEC_ERR_SM1_TEST, 0x05e, "SM1自测试失败") \
  X(ZRTSEC_ERR_SM2_SIGN_TEST, 0x05f, "SM2签名自测试失败") \
  X(ZRTSEC_ERR_SM2_ENC_TEST, 0x060, "SM2加密自测试失败") \
  X(ZRTSEC_ERR_SM3_TEST, 0x061, "SM3自测试失败") \
  X(ZRTSEC_ERR_SM4_TEST, 0x062, "SM4自测试失败") \
  X(ZRTSEC_ERR_ALG_UNSUPPORTED, 0x063, "算法不支持") \
  X(ZRTSEC_ERR_RAND_TEST, 0x064, "随机数自测试失败") \
  X(ZRTSEC_ERR_SM4_PARAM, 0x065, "SM4参数错误") \
  X(ZRTSEC_ERR_SM4_OP, 0x066, "SM4运算失败") \
  X(ZRTSEC_ERR_ALG_NOT_NOW, 0x067, "暂不支持的算法") \
  X(ZRTSEC_ERR_APP_TYPE, 0x068, "不支持的应用类型") \
  X(ZRTSEC_ERR_CERT_PUBKEY, 0x069, "证书公钥未设置") \
  X(ZRTSEC_ERR_CERT_SIGN, 0x06a, "证书签名失败") \
  X(ZRTSEC_ERR_PARAM, 0x06b, "参数错误") \
  X(ZRTSEC_ERR_CERT_VALIDITY, 0x06c, "证书有效期未设置") \
  X(ZRTSEC_ERR_CERT_KEY_MISMATCH, 0x06d, "证书与私钥不匹配") \
  X(ZRTSEC_ERR_CONF_CHECK, 0x06e, "配置校验失败(CA文件)") \
  X(ZRTSEC_ERR_INTERNAL, 0x06f, "内部错误") \
  X(ZRTSEC_ERR_NO_SECKEY, 0x070, "没有合适的安全密钥") \
  X(ZRTSEC_ERR_SECKEY_ENUM, 0x071, "枚举安全密钥失败") \
  X(ZRTSEC_ERR_KEY_APP_ENUM, 0x072, "枚举密钥应用失败")

// The texts below are GBK bytes: each begins with "商密认证" and a full-width
// colon (GBK A3BA).
#define ZRTSEC_AUTHN_ERRORS(X) \
  X(SEC_AUTHN_DYNPWD_DEFERRED, 0x210, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xB6\xAF\xCC\xAC\xBF\xDA\xC1\xEE\xD1\xD3\xB3\xD9\xC8\xCF\xD6\xA4") /* 商密认证：动态口令延迟认证 */ \
  X(SEC_AUTHN_SUCCESS, 0x211, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xC8\xCF\xD6\xA4\xB3\xC9\xB9\xA6") /* 商密认证：认证成功 */ \
  X(SEC_AUTHN_FAILED, 0x212, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xC8\xCF\xD6\xA4\xCA\xA7\xB0\xDC") /* 商密认证：认证失败 */ \
  X(SEC_AUTHN_IGNORED, 0x213, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xBA\xF6\xC2\xD4\xB5\xC4\xCF\xFB\xCF\xA2") /* 商密认证：忽略的消息 */ \
  X(SEC_AUTHN_INFO_PARSE, 0x214, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO\xCF\xFB\xCF\xA2\xBD\xE2\xCE\xF6\xCA\xA7\xB0\xDC") /* 商密认证：INFO消息解析失败 */ \
  X(SEC_AUTHN_INFO_PARAM, 0x215, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO\xCF\xFB\xCF\xA2\xBD\xE2\xCE\xF6.\xB4\xED\xCE\xF3\xB5\xC4\xB2\xCE\xCA\xFD") /* 商密认证：INFO消息解析.错误的参数 */ \
  X(SEC_AUTHN_DYNPWD_ERROR, 0x220, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xB6\xAF\xCC\xAC\xBF\xDA\xC1\xEE\xC8\xCF\xD6\xA4.\xC8\xCF\xD6\xA4\xB3\xF6\xB4\xED") /* 商密认证：动态口令认证.认证出错 */ \
  X(SEC_AUTHN_DYNPWD_REPLY, 0x221, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xB6\xAF\xCC\xAC\xBF\xDA\xC1\xEE\xC8\xCF\xD6\xA4.\xB4\xED\xCE\xF3\xB5\xC4\xB7\xB5\xBB\xD8\xCF\xFB\xCF\xA2") /* 商密认证：动态口令认证.错误的返回消息 */ \
  X(SEC_AUTHN_DYNPWD_TIMEOUT, 0x222, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xB6\xAF\xCC\xAC\xBF\xDA\xC1\xEE\xC8\xCF\xD6\xA4.\xC8\xCF\xD6\xA4\xB3\xAC\xCA\xB1") /* 商密认证：动态口令认证.认证超时 */ \
  X(SEC_AUTHN_DYNPWD_REJECTED, 0x223, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xB6\xAF\xCC\xAC\xBF\xDA\xC1\xEE\xC8\xCF\xD6\xA4.\xC8\xCF\xD6\xA4\xBE\xDC\xBE\xF8") /* 商密认证：动态口令认证.认证拒绝 */ \
  X(SEC_AUTHN_BODY_PARAM, 0x230, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO BODY\xB4\xA6\xC0\xED.\xB4\xED\xCE\xF3\xB5\xC4\xBD\xE2\xCE\xF6\xB2\xCE\xCA\xFD") /* 商密认证：INFO BODY处理.错误的解析参数 */ \
  X(SEC_AUTHN_BODY_XML, 0x231, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO BODY\xB4\xA6\xC0\xED.\xBD\xE2\xCE\xF6XML\xB3\xF6\xB4\xED") /* 商密认证：INFO BODY处理.解析XML出错 */ \
  X(SEC_AUTHN_BODY_NODE, 0x232, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO BODY\xB4\xA6\xC0\xED.\xBB\xF1\xC8\xA1\xBD\xDA\xB5\xE3\xB3\xF6\xB4\xED") /* 商密认证：INFO BODY处理.获取节点出错 */ \
  X(SEC_AUTHN_BODY_EVENT, 0x233, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO BODY\xB4\xA6\xC0\xED.\xB2\xBB\xCA\xC7\xD0\xE8\xD2\xAA\xB4\xA6\xC0\xED\xB5\xC4\xCA\xC2\xBC\xFEID") /* 商密认证：INFO BODY处理.不是需要处理的事件ID */ \
  X(SEC_AUTHN_BODY_MEMORY, 0x234, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO BODY\xB4\xA6\xC0\xED.\xBD\xE2\xCE\xF6xml\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3") /* 商密认证：INFO BODY处理.解析xml内存不足 */ \
  X(SEC_AUTHN_BODY_BUILD_PARAM, 0x235, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO BODY\xB4\xA6\xC0\xED.\xB9\xB9\xD4\xECINFO BODY\xB2\xCE\xCA\xFD\xB4\xED\xCE\xF3") /* 商密认证：INFO BODY处理.构造INFO BODY参数错误 */ \
  X(SEC_AUTHN_BODY_BUILD_LENGTH, 0x236, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBAINFO BODY\xB4\xA6\xC0\xED.\xB9\xB9\xD4\xECINFO BODY\xD3\xC3\xBB\xA7\xC3\xFB\xBB\xF2\xC3\xDC\xC2\xEB\xB3\xA4\xB6\xC8\xB3\xAC\xB3\xF6\xB7\xB6\xCE\xA7") /* 商密认证：INFO BODY处理.构造INFO BODY用户名或密码长度超出范围 */ \
  X(SEC_AUTHN_UNSUPPORTED, 0x240, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xBA\xAF\xCA\xFD\xD4\xDA\xB8\xC3\xC6\xBD\xCC\xA8\xB2\xBB\xD6\xA7\xB3\xD6") /* 商密认证：函数在该平台不支持 */ \
  X(SEC_AUTHN_MEMORY, 0x241, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xC4\xDA\xB4\xE6\xB2\xBB\xD7\xE3") /* 商密认证：内存不足 */ \
  X(SEC_AUTHN_DYNPWD_TOO_MANY, 0x250, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xB6\xAF\xCC\xAC\xBF\xDA\xC1\xEE\xC8\xCF\xD6\xA4.\xB3\xAC\xB9\xFD\xD7\xEE\xB4\xF3\xCD\xAC\xCA\xB1\xC8\xCF\xD6\xA4\xCA\xFD\xCF\xDE\xD6\xC6") /* 商密认证：动态口令认证.超过最大同时认证数限制 */ \
  X(SEC_AUTHN_DYNPWD_THREAD, 0x251, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA\xB6\xAF\xCC\xAC\xBF\xDA\xC1\xEE\xC8\xCF\xD6\xA4.\xB4\xB4\xBD\xA8\xC8\xCF\xD6\xA4\xCF\xDF\xB3\xCC\xCA\xA7\xB0\xDC") /* 商密认证：动态口令认证.创建认证线程失败 */ \
  X(SEC_AUTHN_CRL_PARAM, 0x260, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA" "CRL\xD1\xE9\xD6\xA4.\xB4\xED\xCE\xF3\xB5\xC4\xB2\xCE\xCA\xFD") /* 商密认证：CRL验证.错误的参数 */ \
  X(SEC_AUTHN_CRL_SSL, 0x261, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA" "CRL\xD1\xE9\xD6\xA4.\xB5\xF7\xD3\xC3SSL\xBF\xE2\xB3\xF6\xB4\xED") /* 商密认证：CRL验证.调用SSL库出错 */ \
  X(SEC_AUTHN_CRL_BUFFER, 0x262, "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4\xA3\xBA" "CRL\xD1\xE9\xD6\xA4.\xB4\xAB\xC8\xEB\xB2\xCE\xCA\xFD\xC4\xDA\xB4\xE6\xB3\xA4\xB6\xC8\xB2\xBB\xD7\xE3") /* 商密认证：CRL验证.传入参数内存长度不足 */
// clang-format on

// The two fallback texts of SecAuthnGetErrorText (ASCII colons), GBK.
#define SEC_AUTHN_TEXT_UNRECORDED "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4:\xCE\xB4\xB1\xBB\xBC\xC7\xC2\xBC\xB5\xC4\xB4\xED\xCE\xF3\xC2\xEB" /* 商密认证:未被记录的错误码 */
#define SEC_AUTHN_TEXT_OUT_OF_RANGE "\xC9\xCC\xC3\xDC\xC8\xCF\xD6\xA4:\xB4\xED\xCE\xF3\xC2\xEB\xB2\xBB\xD4\xDA\xC8\xCF\xD6\xA4\xBF\xE2\xB7\xB6\xCE\xA7\xC4\xDA" /* 商密认证:错误码不在认证库范围内 */

// Constants of both lists: ZRTSEC_ERR_MEMORY == 0x8010004.
enum EZrtSecError : int32_t {
  // Written out by hand because success does not carry the base: 0x8010000 itself has no name
  // here. The enum is unscoped, so its names convert to the int32_t that the functions return
  // without a cast, but they also land in the surrounding scope. A name used twice, even across
  // the two lists, therefore fails to compile, whereas a number used twice compiles and gives two
  // names for one code.
  ZRTSEC_OK = 0,
// Makes one enumerator from one row: ZRTSEC_ERR_KEY_PASSWD_LONG with 0x051 becomes 0x8010000 +
// (0x051), which is 0x8010051. The text parameter has to be there because the rows pass three
// arguments, though it is not used. The parentheses keep a number written as an expression whole:
// 1 << 4 would otherwise be shifted after the base was added. The comma at the end closes each
// enumerator, so rows need no separator of their own.
#define ZRTSEC_ERROR_ENUM(name, number, text) name = kZrtSecErrorBase + (number),
  // The lists can stand side by side because each row brings its own comma, and an enum allows one
  // after the last enumerator. Since every row states its number, a gap or an inserted row does
  // not move the codes after it: 0x02b and 0x037 have no row, yet ZRTSEC_ERR_TLS_CONTAINER is
  // still 0x801002c. A table indexed by the number must therefore expect holes, in the second list
  // above all, where 0x215 is followed by 0x220.
  ZRTSEC_LIB_ERRORS(ZRTSEC_ERROR_ENUM) ZRTSEC_AUTHN_ERRORS(ZRTSEC_ERROR_ENUM)
#undef ZRTSEC_ERROR_ENUM
};
// Pins a row near the start and the last row of the first list. With a base of 0x8020000 both
// comparisons would fail and the build would stop. The rows between them are not covered: a
// changed number in the middle of the list still compiles, so compare such an edit with the old
// value by hand.
static_assert(ZRTSEC_ERR_MEMORY == 0x8010004 && ZRTSEC_ERR_KEY_APP_ENUM == 0x8010072);
// Pins both ends of the second list in the same way. The first list ends at 0x8010072 and this one
// starts at 0x8010210, so the value alone tells which list, and so which text encoding, a code
// belongs to: UTF-8 for the first, GBK for this one. A new row in either list has to stay on its
// own side of that gap. A row added after SEC_AUTHN_CRL_BUFFER leaves this check true but is not
// covered by it.
static_assert(SEC_AUTHN_DYNPWD_DEFERRED == 0x8010210 && SEC_AUTHN_CRL_BUFFER == 0x8010262);
