/** The service's base URL, fixed when the page is built (the same setting as the Core's). */
declare const __LUDARA_SERVICE_URL__: string;
