// Test fixture: the standard-folder declarations Quillon's macOS sources use.
#pragma once
#pragma clang system_header

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned int sysdir_search_path_enumeration_state;
typedef enum {
  SYSDIR_DIRECTORY_CACHES = 13,
  SYSDIR_DIRECTORY_APPLICATION_SUPPORT = 14,
} sysdir_search_path_directory_t;
typedef enum {
  SYSDIR_DOMAIN_MASK_USER = 1,
} sysdir_search_path_domain_mask_t;

// Start yields a state to hand to the next call, which writes one path and returns the following
// state; 0 means there are no more. The caller owns the path buffer, which needs room for PATH_MAX
// bytes.
sysdir_search_path_enumeration_state sysdir_start_search_path_enumeration(sysdir_search_path_directory_t dir,
                                                                          sysdir_search_path_domain_mask_t domainMask);
sysdir_search_path_enumeration_state sysdir_get_next_search_path_enumeration(
    sysdir_search_path_enumeration_state state, char* path);

#ifdef __cplusplus
}
#endif
