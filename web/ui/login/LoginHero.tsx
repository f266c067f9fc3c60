import { useId } from 'react';
import { useI18n } from '../../core/i18n';
import { BrandMark } from '../../widgets/BrandMark';

const FEATURES = [
  ['01', 'security'],
  ['02', 'chat'],
  ['03', 'voice'],
] as const;

/** The left column of the login screen: the product and its three features. */
export function LoginHero() {
  const { t } = useI18n();
  const productId = useId();
  return (
    <section className="login-hero" aria-labelledby={productId}>
      <div className="login-brand">
        <BrandMark className="login-brand-mark" />
        <div>
          <p className="kicker">{t('login.hero.product')}</p>
          <p className="login-product" id={productId}>
            Vesmaro
          </p>
        </div>
      </div>
      <h1 className="login-hero-title">{t('login.hero.title')}</h1>
      <p className="login-hero-body">{t('login.hero.body')}</p>
      <ol className="login-features">
        {FEATURES.map(([number, key]) => (
          <li key={key} className="login-feature">
            <span className="login-feature-number" aria-hidden="true">
              {number}
            </span>
            <div>
              <h2 className="login-feature-title">{t(`login.hero.feature.${key}.title`)}</h2>
              <p className="login-feature-body">{t(`login.hero.feature.${key}.body`)}</p>
            </div>
          </li>
        ))}
      </ol>
    </section>
  );
}
