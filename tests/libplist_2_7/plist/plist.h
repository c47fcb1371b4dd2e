// Test fixture: a declaration-only stand-in for <plist/plist.h> of libplist
// 2.7, written from the library's public API documentation and the project's
// platform notes. It declares what Quillon's libplist users call, with 2.7's
// signatures, and leaves out what 2.3 removed (PLIST_UINT, plist_to_xml_free,
// plist_to_bin_free), so that tools/check_libplist_sources.sh sees what a
// build against 2.3 to 2.7 sees. Never installed, never linked.
#ifndef QUILLON_TEST_LIBPLIST_2_7_PLIST_H
#define QUILLON_TEST_LIBPLIST_2_7_PLIST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUILLON_LIBPLIST_DEPRECATED(replacement) __attribute__((deprecated("use " replacement " instead")))

typedef void* plist_t;
typedef void* plist_dict_iter;
typedef void* plist_array_iter;

// The node types, in the documented order; 2.3 renamed PLIST_UINT to
// PLIST_INT and added PLIST_NULL.
typedef enum {
  PLIST_NONE,
  PLIST_BOOLEAN,
  PLIST_INT,
  PLIST_REAL,
  PLIST_STRING,
  PLIST_ARRAY,
  PLIST_DICT,
  PLIST_DATE,
  PLIST_DATA,
  PLIST_KEY,
  PLIST_UID,
  PLIST_NULL
} plist_type;

// Results and formats of the readers and writers (from 2.3). The numeric
// values play no part in a syntax check; only success is relied on as 0.
typedef enum {
  PLIST_ERR_SUCCESS = 0,
  PLIST_ERR_INVALID_ARG,
  PLIST_ERR_FORMAT,
  PLIST_ERR_PARSE,
  PLIST_ERR_NO_MEM,
  PLIST_ERR_IO,
  PLIST_ERR_UNKNOWN
} plist_err_t;

typedef enum {
  PLIST_FORMAT_NONE = 0,
  PLIST_FORMAT_XML,
  PLIST_FORMAT_BINARY,
  PLIST_FORMAT_JSON,
  PLIST_FORMAT_OSTEP,
  PLIST_FORMAT_PRINT,
  PLIST_FORMAT_LIMD,
  PLIST_FORMAT_PLUTIL
} plist_format_t;

// Making and freeing nodes.
plist_t plist_new_dict(void);
plist_t plist_new_array(void);
plist_t plist_new_string(const char* val);
plist_t plist_new_bool(uint8_t val);
plist_t plist_new_uint(uint64_t val);
plist_t plist_new_int(int64_t val);
plist_t plist_new_real(double val);
plist_t plist_new_unix_date(int64_t sec);
plist_t plist_new_date(int32_t sec, int32_t usec) QUILLON_LIBPLIST_DEPRECATED("plist_new_unix_date");
void plist_free(plist_t plist);
plist_t plist_copy(plist_t node);
void plist_mem_free(void* ptr);

// Containers.
uint32_t plist_array_get_size(plist_t node);
plist_t plist_array_get_item(plist_t node, uint32_t n);
void plist_array_append_item(plist_t node, plist_t item);
uint32_t plist_dict_get_size(plist_t node);
void plist_dict_new_iter(plist_t node, plist_dict_iter* iter);
void plist_dict_next_item(plist_t node, plist_dict_iter iter, char** key, plist_t* val);
plist_t plist_dict_get_item(plist_t node, const char* key);
void plist_dict_set_item(plist_t node, const char* key, plist_t item);

// Values.
plist_type plist_get_node_type(plist_t node);
void plist_get_string_val(plist_t node, char** val);
const char* plist_get_string_ptr(plist_t node, uint64_t* length);
void plist_get_bool_val(plist_t node, uint8_t* val);
void plist_get_uint_val(plist_t node, uint64_t* val);
void plist_get_int_val(plist_t node, int64_t* val);
void plist_get_real_val(plist_t node, double* val);
const char* plist_get_data_ptr(plist_t node, uint64_t* length);
void plist_get_unix_date_val(plist_t node, int64_t* sec);
void plist_get_date_val(plist_t node, int32_t* sec, int32_t* usec)
    QUILLON_LIBPLIST_DEPRECATED("plist_get_unix_date_val");

// Reading and writing the forms; what the writers return is freed with
// plist_mem_free.
plist_err_t plist_to_xml(plist_t plist, char** plist_xml, uint32_t* length);
plist_err_t plist_to_bin(plist_t plist, char** plist_bin, uint32_t* length);
plist_err_t plist_from_xml(const char* plist_xml, uint32_t length, plist_t* plist);
plist_err_t plist_from_bin(const char* plist_bin, uint32_t length, plist_t* plist);
plist_err_t plist_from_memory(const char* plist_data, uint32_t length, plist_t* plist, plist_format_t* format);
int plist_is_binary(const char* plist_data, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
